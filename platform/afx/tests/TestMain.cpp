// GoogleTest main for the window layer's tests: a QApplication on Qt's
// offscreen platform, so no display is needed.
#include "platform/afx/QtPoolThreads.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    // Test discovery runs the program without ctest's environment.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    testing::InitGoogleTest(&argc, argv);
    int code;
    {
        QApplication app(argc, argv);
        code = RUN_ALL_TESTS();
    }
    qlafx::WaitForQtPoolThreadsToEnd();
    return code;
}
