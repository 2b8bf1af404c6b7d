/*
 * Composes the preorder notice from three pieces: the subject with the explanation, the number of
 * days with the words to stress, and a closing remark.
 */
#include "preorder_notice.h"

#include "client/core/persian_format.h"
#include "client/ui/notice_box.h"

namespace tarovel {

void setPreorderNotice(NoticeBox &notice, const QString &subject, qint64 durationDays)
{
    // The spaces at the edges of these strings separate them from the subject and the day count;
    // the tail opens with a comma and needs none.
    static const QString text =
        QStringLiteral(" پیش\u200cخرید است. پس از پرداخت، اکانت بلافاصله تحویل داده نمی\u200cشود؛ ابتدا اکانت توسط ما "
                       "تست و تایید می\u200cشود و سپس به شما اختصاص می\u200cیابد. ");
    static const QString bold = QStringLiteral(" اشتراک از لحظه\u200cی تخصیص شروع می\u200cشود");
    static const QString tail = QStringLiteral("، نه از لحظه\u200cی پرداخت.");
    notice.setText(subject + text, formatDays(durationDays) + bold, tail);
}

} // namespace tarovel
