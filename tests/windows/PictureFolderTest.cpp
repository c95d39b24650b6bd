// Where the picture files go. The program runs as a child process from a copy of its own in a
// folder of the test's; for the installed case that folder is read-only, as an installed
// program's folder is for a normal user, also for root. On Linux the test mounts it so in a mount
// namespace of the child's own. A Windows program cannot make one: under Wine,
// tests/windows/with_read_only_folder.sh runs this test in a namespace where PRIXOLO_READ_ONLY_VIEW
// names a folder and a read-only view of it, "FOLDER|VIEW".
#include <gtest/gtest.h>

#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A folder the test can write, and how the program sees it: writable or read-only.
struct ProgramFolder {
    QString forTest;
    QString forProgram;
};

TEST(PictureFolder, PicturesGoBesideTheProgramOrToTheCacheWhenItsFolderIsReadOnly) {
#ifdef _WIN32
    const QStringList readOnlyView = qEnvironmentVariable("PRIXOLO_READ_ONLY_VIEW").split(u'|');
    if (readOnlyView.size() != 2)
        GTEST_SKIP() << "a read-only program folder needs a mount namespace, which a Windows "
                        "program cannot make; PictureFolder.UnderWineFromAReadOnlyFolder runs "
                        "this test in one (PRIXOLO_READ_ONLY_VIEW)";
#else
    if (!CanMountInOwnNamespace())
        GTEST_SKIP() << "cannot mount in a mount namespace of its own (needs root)";
#endif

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
        const QDir cacheHome(root.filePath(QStringLiteral("cache")));
        ProgramFolder folder{root.filePath(QStringLiteral("bin")), {}};
        folder.forProgram = folder.forTest;
#ifdef _WIN32
        // The per-user cache folder, the profile's own.
        const QDir cacheFolder(qEnvironmentVariable("LOCALAPPDATA") +
                               QStringLiteral("/cache/prixolo"));
        for (const QString& file : kPictureFiles) QFile::remove(cacheFolder.filePath(file));
        QTemporaryDir viewed(readOnlyView[0] + QStringLiteral("/bin-XXXXXX"));
        ASSERT_TRUE(viewed.isValid());
        if (c.readOnly)
            folder = {viewed.path(), readOnlyView[1] + u'/' + QFileInfo(viewed.path()).fileName()};
#else
        const QDir cacheFolder(cacheHome.filePath(QStringLiteral("prixolo")));
#endif
        ASSERT_TRUE(QDir().mkpath(folder.forTest) && QDir().mkpath(cacheHome.path()));
        const QString programName = QFileInfo(QStringLiteral(PRIXOLO_TEST_CHILD)).fileName();
        ASSERT_TRUE(QFile::copy(QStringLiteral(PRIXOLO_TEST_CHILD),
                                QDir(folder.forTest).filePath(programName)));
        const QString program = QDir(folder.forProgram).filePath(programName);

        QStringList arguments = {QStringLiteral("--sponsor-host"),
                                 QString::fromStdString(service.Host()),
                                 QStringLiteral("--price-host"),
                                 QString::fromStdString(service.Host()),
                                 QStringLiteral("--lookup"),
                                 QStringLiteral("http://item.jd.com/1.html"),
                                 QStringLiteral("--close-main-when-shown")};
        QString command = program;
#ifndef _WIN32
        if (c.readOnly) {
            // The mount lives only in the child's namespace and ends with it.
            arguments =
                QStringList{QStringLiteral("-m"),
                            QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("mount --bind -o ro \"$0\" \"$0\" && exec \"$@\""),
                            folder.forProgram,
                            program} +
                arguments;
            command = QStringLiteral("unshare");
        }
#endif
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

        const QDir programFolder(folder.forTest);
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
