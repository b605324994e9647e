#pragma once

#include <QString>

namespace tovalune {

// Creates `folder` (and what is missing above it) for the user alone and, when it exists,
// takes away what others may do in it: earlier versions made folders every user could
// read. A folder of someone else's keeps its permissions; the files in it stay private.
// Throws Failure "无法创建{what} {folder}：{reason}".
void makePrivateFolder(const QString& folder, const QString& what);

} // namespace tovalune
