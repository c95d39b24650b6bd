#include "SponsorSwitch.h"

#include "HttpClient.h"
#include "MoKuaiPas.h"

bool SponsorSwitchIsOn(const QString& switchText) {
    return TextBetween(switchText, QStringLiteral("QZ"), QStringLiteral("#")) ==
           QLatin1String("True");
}

bool ReadSponsorSwitch(const QString& sponsorHost, int connectTimeoutMs,
                       int readTimeoutMs) noexcept {
    try {
        // The client's own defaults: redirects are not followed, so a moved switch file reads
        // as off. Only the time-outs are ours.
        HttpClient client;
        client.ConnectTimeout = connectTimeoutMs;
        client.ReadTimeout = readTimeoutMs;
        MemorySink body;
        client.Get(QStringLiteral("http://") + sponsorHost + QStringLiteral("/softver.txt"), body);
        return SponsorSwitchIsOn(QString::fromUtf8(body.Bytes()));
    } catch (...) {
        return false;
    }
}
