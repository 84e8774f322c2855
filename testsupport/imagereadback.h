#pragma once
// Every PDF417 symbol in a Qt picture, as texts: the symbol's bytes read as a single-byte code page
// (the encoder's default, Windows-1251), each symbol once.

#include <QImage>
#include <QStringList>

#include "pdf417readback.h"

QStringList ReadPdf417Texts(const QImage& picture, int codePage = 1251, const readback::ReadOptions& options = {});
// The first symbol's reading, bytes undecoded.
readback::Reading ReadPdf417(const QImage& picture, const readback::ReadOptions& options = {});
