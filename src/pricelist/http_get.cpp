/*
 * Performs one blocking HTTP GET. It builds the URL and picks a proxy, then sends the request and
 * runs a local QEventLoop until the reply finishes or a stall timer aborts it. The body is
 * gathered piece by piece as it arrives. Afterwards the status, a rebuilt header block and any
 * transfer error fill the HttpResponse.
 */
#include "pricelist/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace {

// Builds the text as a raw header block would read, for example "HTTP/1.1 200 OK\r\nServer:
// x\r\n\r\n", ending with an empty line.
QString headerTextOf(const QNetworkReply& reply, int status)
{
    // Qt does not give the protocol version; the request asks for HTTP/1.1.
    QString text =
        QStringLiteral("HTTP/1.1 %1 %2\r\n")
            .arg(QString::number(status), reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    for (const auto& [name, value] : reply.rawHeaderPairs())
        text += QString::fromLatin1(name) + QStringLiteral(": ") + QString::fromLatin1(value) + QStringLiteral("\r\n");
    return text + QStringLiteral("\r\n");
}

// Failures of the transfer itself, as opposed to an answer with an error status.
bool isTransferError(QNetworkReply::NetworkError error)
{
    // Counts Qt's network, proxy and protocol failure ranges, but not the content and server codes
    // Qt gives for an HTTP error status, so a 404 or 500 answer still counts as complete.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           (error >= QNetworkReply::ProtocolUnknownError && error < QNetworkReply::InternalServerError);
}

} // namespace

HttpResponse HttpGet(const QString& host, const QString& urlPath, int stallTimeoutMs)
{
    HttpResponse out;
    // A path without a leading slash gets one, so "list.csv" becomes "/list.csv" and is not joined
    // to the host name.
    const QString path = urlPath.startsWith(QLatin1Char('/')) ? urlPath : QLatin1Char('/') + urlPath;
    const QUrl url(QStringLiteral("http://") + host + path, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty()) {
        out.error = QStringLiteral("invalid address http://") + host + path;
        return out;
    }

    QNetworkAccessManager manager;
    // The system's proxy settings, as the shop's machine has them; never for this machine.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
    // Loopback hosts are matched by name or "127." prefix and always bypass the proxy.
    const bool loopback = url.host() == QLatin1String("localhost") || url.host().startsWith(QLatin1String("127.")) ||
                          url.host() == QLatin1String("::1");
    manager.setProxy(loopback || proxies.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : proxies.first());

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("IE 5.0"));
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Keeps the exchange on HTTP/1.1, the version headerTextOf writes into the status line.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QTimer stall;
    stall.setSingleShot(true);
    stall.setInterval(stallTimeoutMs);
    bool stalled = false;
    // The stall timer restarts on every header or data event, so only a silence longer than
    // stallTimeoutMs aborts; abort then emits finished and ends the loop.
    auto progress = [&] { stall.start(); };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, progress);
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        out.body += reply->readAll();
        stall.start();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(&stall, &QTimer::timeout, &loop, [&] {
        stalled = true;
        reply->abort();
    });
    stall.start();
    // Skips the loop when the reply is already finished, since no finished signal would come to
    // quit it.
    if (!reply->isFinished())
        loop.exec();
    stall.stop();
    // Bytes that arrived after the last readyRead are collected here.
    if (reply->isOpen())
        out.body += reply->readAll();

    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Status 0 means no HTTP answer arrived, so no header text is built and the error string is
    // used instead.
    if (out.status != 0)
        out.headerText = headerTextOf(*reply, out.status);
    // A stall takes precedence over the cancel error that abort leaves on the reply; 60000 ms is
    // reported as "no progress for 60 s".
    if (stalled)
        out.error = QStringLiteral("no progress for %1 s").arg(stallTimeoutMs / 1000.0);
    else if (isTransferError(reply->error()) || out.status == 0)
        out.error = reply->errorString();
    out.complete = out.error.isEmpty();
    delete reply;
    return out;
}
