#pragma once

#include <QByteArray>
#include <QList>

#include <utility>

namespace testsupport {

// What the test panel server sends back for one request.
struct ScriptedAnswer
{
    int status = 200;
    QByteArray contentType = "application/json"; // empty: no Content-Type header
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers; // extra headers, e.g. Set-Cookie, Location
    int delayMs = 0; // wait before sending anything
    bool stallAfterHeaders = false; // full header (Content-Length of the body), then nothing; socket stays open
    int stallAfterBodyBytes = -1; // header and this many body bytes, then nothing
    bool dropConnection = false; // close the socket without answering
    bool closeAfterAnswer = false; // answer with "Connection: close", then close
    bool withoutLength = false; // no Content-Length: the body ends where the server closes

    static ScriptedAnswer json(int status, const QByteArray &body);
    static ScriptedAnswer text(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
    // {"error": message}, the shape the panel uses for failures.
    static ScriptedAnswer error(int status, const QString &message);
    static ScriptedAnswer dropped();
};

} // namespace testsupport
