#pragma once

#include "tests/support/recorded_request.h"

#include <QString>

#include <functional>

namespace testsupport {

class TestPanelServer;

// The chat-backup half of the sample panel: the workspace account
// (SampleStore::kWorkspacePhone) holds the product, with saved conversations
// on two of its ChatGPT subscriptions and none on the third; every other
// account does not hold it. phoneOf gives the account of a request's
// session, or empty.
void installSampleChatBackups(TestPanelServer &server, std::function<QString(const RecordedRequest &)> phoneOf);

} // namespace testsupport
