#pragma once

#include <QByteArray>
#include <QString>

// The result of one HTTP GET.
struct HttpResponse {
    int status = 0;        // 0 when no response came
    QString headerText;    // status line and header lines, CR LF separated; empty without a response
    QByteArray body;       // what arrived, also of a failed transfer
    bool complete = false; // the whole response arrived (any status)
    QString error;         // why the transfer failed; empty when complete
};

// One GET of http://host/urlPath, where host may carry ":port". Sent like the
// supplier's server has always seen it: agent "IE 5.0", a form content type, never
// from a cache. A transfer with no progress for stallTimeoutMs is abandoned.
// Runs a local event loop until the exchange ends.
HttpResponse HttpGet(const QString& host, const QString& urlPath, int stallTimeoutMs = 60000);
