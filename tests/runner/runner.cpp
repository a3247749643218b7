// The main of every test program: runs the test file named by the first argument.
#include "test_registry.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korvel::test {

namespace {

std::map<std::string, TestMain>& registry()
{
    static std::map<std::string, TestMain> tests;
    return tests;
}

std::string name_of(const char* file)
{
    return std::filesystem::path(file).stem().string();
}

}  // namespace

bool register_test(const char* file, TestMain main)
{
    // The names are the files' of one folder, so they cannot clash.
    registry().emplace(name_of(file), main);
    return true;
}

QStringList self_arguments(const char* file, const QStringList& arguments)
{
    return QStringList{QString::fromStdString(name_of(file))} + arguments;
}

}  // namespace korvel::test

int main(int argc, char** argv)
{
    const auto& tests = korvel::test::registry();
    const auto test = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (test == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test options]\ntests:\n", argc > 0 ? argv[0] : "tests");
        for (const auto& [name, main] : tests) std::fprintf(stderr, "  %s\n", name.c_str());
        return 2;
    }
    // Qt Test sees the program's name and its own options, as if the file were a program.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    const int count = int(arguments.size());
    arguments.push_back(nullptr);
    return test->second(count, arguments.data());
}
