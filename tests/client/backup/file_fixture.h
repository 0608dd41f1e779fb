#pragma once

// Small file helpers shared by the backup tests.

#include <QByteArray>
#include <QString>

#include <filesystem>

QString qpath(const std::filesystem::path &p);
// Writes the bytes, making the parent folders; a failure fails the test.
void writeFile(const QString &path, const QByteArray &bytes);
// The file's bytes, or empty when it cannot be read.
QByteArray readFile(const QString &path);
