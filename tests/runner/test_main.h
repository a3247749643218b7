// A test file registers its Qt Test class with the program of its folder, instead of defining its
// own main: the folder's files are compiled together, so what they instantiate of Qt and of the
// standard library is compiled once, not once per file. CTest runs each file's class on its own
// (`korvel_tests_core test_history`), so results, environments and timeouts stay per file.
// Compiled together, files would share their names: each file's code lives in a namespace named
// after the file (test_history), left only for the meta-type declarations Qt wants at the top.
#pragma once

#include "test_registry.h"

#include <QTest>

#define KORVEL_TEST_REGISTER_AS(TestObject, ...)                                                    \
    static int korvel_test_main_##TestObject(int argc, char** argv)                                 \
    {                                                                                               \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                          \
        __VA_ARGS__                                                                                 \
        TestObject tc;                                                                              \
        QTEST_SET_MAIN_SOURCE_PATH                                                                  \
        return QTest::qExec(&tc, argc, argv);                                                       \
    }                                                                                               \
    [[maybe_unused]] static const bool korvel_test_registered_##TestObject =                        \
        korvel::test::register_test(__FILE__, korvel_test_main_##TestObject);

// The three kinds of Qt Test's main: the application its folder links (widgets, gui or core), a
// core application, none.
#define KORVEL_TEST_MAIN(TestObject) KORVEL_TEST_REGISTER_AS(TestObject, QTEST_MAIN_SETUP())
#define KORVEL_TEST_GUILESS_MAIN(TestObject) \
    KORVEL_TEST_REGISTER_AS(TestObject, QTEST_QAPP_SETUP(QCoreApplication))
#define KORVEL_TEST_APPLESS_MAIN(TestObject) KORVEL_TEST_REGISTER_AS(TestObject)

// A file whose main does more than run its class (starting itself as a child process).
#define KORVEL_TEST_CUSTOM_MAIN(function)                                \
    [[maybe_unused]] static const bool korvel_test_registered_##function = \
        korvel::test::register_test(__FILE__, function);
