#pragma once

#include <QString>

namespace velto {

// The stored form of a customer's portal code: the lowercase hexadecimal SHA-1 digest of the
// UTF-8 text salt + phone + "|" + code. The portal and the backend check codes the same way, so
// the salt (a build setting) must be the same everywhere.
QString portalPasswordHash(const QString& salt, const QString& phone, const QString& code);

} // namespace velto
