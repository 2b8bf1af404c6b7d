#include "client/core/child_process.h"

namespace tarovel {

// On Windows the host puts the child into its kill-on-close job instead ("adopt").
void prepareChildProcess(QProcess &)
{
}

} // namespace tarovel
