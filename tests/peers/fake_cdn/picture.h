#pragma once

#include <QByteArray>
#include <QImage>

namespace kolvex::peer {

// A picture drawn from the seed text alone: a soft two-colour gradient with one simple shape,
// its hues taken from a hash of the seed. The same seed always gives the same pixels.
QImage seededPicture(const QByteArray &seed, int side = 256);

// seededPicture encoded as PNG; byte-for-byte stable for a seed.
QByteArray seededPng(const QByteArray &seed, int side = 256);

}  // namespace kolvex::peer
