/*
 * Parses a function's reply body, giving an empty object when it is malformed or not a JSON
 * object.
 */
#include "backend/FunctionsClient.h"

#include <QJsonDocument>

namespace velto {

QJsonObject FunctionResponse::json() const
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace velto
