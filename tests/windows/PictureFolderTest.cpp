// Where the picture files go. The program runs as a child process from a copy of its own in a
// folder of the test's; for the installed case that folder is mounted read-only in a mount
// namespace of the child's own, as an installed program's folder is for a normal user.
#include <gtest/gtest.h>

#include <string>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support/LocalServer.h"
#include "tests/support/PictureFixtures.h"
#include "tests/support/QtPrinters.h"

namespace prixolo {
namespace {

constexpr int kWaitMs = 30000;
const QStringList kPictureFiles = {QStringLiteral("pic.x"), QStringLiteral("pic.PNG")};

bool CanMountInOwnNamespace() {
    return QProcess::execute(
               QStringLiteral("unshare"),
               {QStringLiteral("-m"), QStringLiteral("mount"), QStringLiteral("--bind"),
                QStringLiteral("/"), QStringLiteral("/mnt")}) == 0;
}

TEST(PictureFolder, PicturesGoBesideTheProgramOrToTheCacheWhenItsFolderIsReadOnly) {
#ifdef _WIN32
    GTEST_SKIP() << "a read-only program folder needs a mount namespace, which a Windows program "
                    "cannot make; WindowsFolder.LooksUpTypedLinkUnderWine checks the pictures "
                    "beside a program in a folder with a Chinese name";
#endif
    if (!CanMountInOwnNamespace())
        GTEST_SKIP() << "cannot mount in a mount namespace of its own (needs root)";

    // The price service, which is also the sponsor host: it has no switch file, so the gate is off.
    LocalServer service;
    const QByteArray png = SamplePng();
    service.Server().Get("/img/item.png",
                         [png](const httplib::Request&, httplib::Response& response) {
                             response.set_content(png.toStdString(), "image/png");
                         });
    std::string record;  // names the service, so it is written once the port is known
    service.Server().Get("/ext/productLinkSearch",
                         [&record](const httplib::Request&, httplib::Response& response) {
                             response.set_content(record, "application/json");
                         });
    service.Start();
    record = R"({"Title":"\u7b14","Price":"3.00","Prices":[[0,3.00]]},)"
             R"("LargeImageUrl":"http:\/\/)" +
             service.Host() + R"(\/img\/item.png","x":1})";

    struct Case {
        const char* name;
        bool readOnly;
    };
    for (const Case& c :
         {Case{"writable program folder", false}, Case{"read-only program folder", true}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        const QDir programFolder(root.filePath(QStringLiteral("bin")));
        const QDir cacheHome(root.filePath(QStringLiteral("cache")));
        ASSERT_TRUE(QDir().mkpath(programFolder.path()) && QDir().mkpath(cacheHome.path()));
        const QString program = programFolder.filePath(QStringLiteral("prixolo_test_child"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(PRIXOLO_TEST_CHILD), program));

        QStringList arguments = {QStringLiteral("--sponsor-host"),
                                 QString::fromStdString(service.Host()),
                                 QStringLiteral("--price-host"),
                                 QString::fromStdString(service.Host()),
                                 QStringLiteral("--lookup"),
                                 QStringLiteral("http://item.jd.com/1.html"),
                                 QStringLiteral("--close-main-when-shown")};
        QString command = program;
        if (c.readOnly) {
            // The mount lives only in the child's namespace and ends with it.
            arguments =
                QStringList{QStringLiteral("-m"),
                            QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && exec \"$@\""),
                            programFolder.path(),
                            program} +
                arguments;
            command = QStringLiteral("unshare");
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                           QStringLiteral(PRIXOLO_TEST_QPA_PLATFORM));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome.path());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(command, arguments);
        ASSERT_TRUE(child.waitForFinished(kWaitMs)) << "the program did not end";
        EXPECT_EQ(child.exitCode(), 0);
        EXPECT_EQ(
            QString::fromUtf8(child.readAllStandardOutput()),
            QStringLiteral("main-window-shown engine=no image-plugins=no\npicture-shown yes\n"));

        const QDir cacheFolder(cacheHome.filePath(QStringLiteral("prixolo")));
        const QDir& expected = c.readOnly ? cacheFolder : programFolder;
        const QDir& other = c.readOnly ? programFolder : cacheFolder;
        for (const QString& file : kPictureFiles) {
            EXPECT_TRUE(expected.exists(file)) << expected.filePath(file).toStdString();
            EXPECT_FALSE(other.exists(file)) << other.filePath(file).toStdString();
        }
    }
}

}  // namespace
}  // namespace prixolo
