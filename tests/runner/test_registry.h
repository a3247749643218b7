// The registry of the test files of one program, which its main consults.
#pragma once

#include <QStringList>

namespace korvel::test {

using TestMain = int (*)(int argc, char** argv);

// Registers `main` under the name of `file` (its base name, "test_history"); returns true so that a
// namespace-scope constant can make the call before the program's main runs.
bool register_test(const char* file, TestMain main);

// The arguments that start this program again on the test of `file`, followed by `arguments`: for
// tests that run a copy of themselves as a child process.
QStringList self_arguments(const char* file, const QStringList& arguments);

}  // namespace korvel::test
