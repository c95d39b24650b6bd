#include <gtest/gtest.h>

#include <QGuiApplication>

// The lookup suite's entry on Windows, where Qt finds its picture format plugins only once an
// application object names the folders to look in. Linux runs the suite without one.
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
