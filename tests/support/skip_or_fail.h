#pragma once

#include <QTest>
#include <QtGlobal>

namespace testsupport {

// ctest counts a skipped test as passed, so on CI (CI=true) a missing
// dependency fails the test: a machine that lost v2ray or a display must not
// turn the run green. Elsewhere it stays a skip.
inline bool missingDependencyFails()
{
    return qgetenv("CI") == "true";
}

} // namespace testsupport

// For a test that cannot run without something the machine lacks. Like
// QSKIP and QFAIL, it returns from the function it stands in.
#define TAROVEL_SKIP_OR_FAIL(reason) \
    do { \
        if (testsupport::missingDependencyFails()) \
            QFAIL(reason); \
        QSKIP(reason); \
    } while (false)
