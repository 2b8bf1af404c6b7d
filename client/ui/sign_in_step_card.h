#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <array>

class QVBoxLayout;

namespace tarovel {

class KitLabel;
class ShadowUnderlay;

// The sign-in card: a brand header with an eyebrow, a title, a step text and
// three step bars, above the step's own content.
class SignInStepCard : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSteps = 3;

    explicit SignInStepCard(const QString &eyebrow = {}, const QString &title = {}, const QString &stepText = {},
                            int step = 0, QWidget *parent = nullptr);
    // With the child given at once (owned by the card).
    SignInStepCard(const QString &eyebrow, const QString &title, const QString &stepText, int step, QWidget *child,
                   QWidget *parent);

    void setEyebrow(const QString &text);
    void setTitle(const QString &text);
    void setStepText(const QString &text);
    // 0 to 2; bar i is lit when i <= step. The change animates over 200 ms.
    void setStep(int step);
    int step() const { return m_step; }
    // Takes ownership; replaces (and deletes) the previous child.
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    bool isBarLit(int index) const;
    int litBarCount() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_header;
    QWidget *m_bars;
    KitLabel *m_eyebrow;
    KitLabel *m_title;
    KitLabel *m_stepText;
    QVBoxLayout *m_body;
    QWidget *m_child = nullptr;
    int m_step = 0;
    std::array<qreal, kSteps> m_level{};
    std::array<QVariantAnimation *, kSteps> m_anim{};
    ShadowUnderlay *m_shadow;
};

} // namespace tarovel
