/*
 * Runs zxing-cpp over a borrowed grey picture and returns the raw bytes of PDF417 symbols. Both
 * readers build the image view and the hints in the same way. One gives a single result with its
 * error, the other leaves out invalid results and repeats.
 */
#include "pdf417readback.h"

#include <ZXing/ReadBarcode.h>

#include <algorithm>

namespace readback {
namespace {

ZXing::ImageView View(const GrayView& p)
{
    // A stride of 0 or less stands for rows without padding: width 48 with stride 0 steps 48
    // bytes.
    return ZXing::ImageView(p.pixels, p.width, p.height, ZXing::ImageFormat::Lum, p.stride > 0 ? p.stride : p.width);
}

ZXing::DecodeHints Hints(const ReadOptions& o)
{
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::PDF417);
    hints.setTryHarder(o.tryHarder);
    hints.setTryRotate(o.tryRotate);
    hints.setIsPure(o.pure);
    switch (o.binarizer) {
    case Binarizer::LocalAverage: hints.setBinarizer(ZXing::Binarizer::LocalAverage); break;
    case Binarizer::GlobalHistogram: hints.setBinarizer(ZXing::Binarizer::GlobalHistogram); break;
    case Binarizer::FixedThreshold: hints.setBinarizer(ZXing::Binarizer::FixedThreshold); break;
    case Binarizer::BoolCast: hints.setBinarizer(ZXing::Binarizer::BoolCast); break;
    }
    return hints;
}

std::string Bytes(const ZXing::Result& r) { return std::string(r.bytes().begin(), r.bytes().end()); }

}  // namespace

Reading ReadOne(const GrayView& picture, const ReadOptions& options)
{
    const ZXing::Result r = ZXing::ReadBarcode(View(picture), Hints(options));
    Reading out;
    out.ok = r.isValid();
    // Either bytes or error is filled, so callers check ok first.
    if (out.ok)
        out.bytes = Bytes(r);
    else
        out.error = ZXing::ToString(r.error());
    return out;
}

std::vector<std::string> ReadAll(const GrayView& picture, const ReadOptions& options)
{
    std::vector<std::string> out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(View(picture), Hints(options))) {
        if (!r.isValid()) continue;
        std::string bytes = Bytes(r);
        // The linear search keeps the order found: A, B, A gives A, B.
        if (std::find(out.begin(), out.end(), bytes) == out.end()) out.push_back(std::move(bytes));
    }
    return out;
}

}  // namespace readback
