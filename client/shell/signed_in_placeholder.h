#pragma once

#include <QWidget>

namespace tarovel {

class AuthController;

// Stands where the home shell goes: who is signed in, and a way out.
class SignedInPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit SignedInPlaceholder(AuthController &auth, QWidget *parent = nullptr);
};

} // namespace tarovel
