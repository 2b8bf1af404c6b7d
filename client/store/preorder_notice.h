#pragma once

#include <QString>
#include <QtGlobal>

namespace tarovel {

class NoticeBox;

// What buying a preorder means, said of subject (a plan's title, or "this
// product"): the account is tested first and its days start when it is given.
void setPreorderNotice(NoticeBox &notice, const QString &subject, qint64 durationDays);

} // namespace tarovel
