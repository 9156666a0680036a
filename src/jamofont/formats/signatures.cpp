/*
 * Recognises files by their first bytes and words the refusal for each, with a command to convert
 * or unpack it where there is one. foreign_format goes down a chain of signatures, and the first
 * match picks the message, whose file names come from the path by way of name_of and without. Only
 * gzip data is unpacked, and only its start, because a gzipped PCF font gets advice of its own.
 * Paths and derived names pass through shell_word::quoted, since they stand in shell commands.
 */
#include "jamofont/formats/signatures.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>

#include "jamofont/files/shell_word.hpp"

namespace signatures {
namespace {

std::string_view as_text(std::span<const std::byte> bytes)
{
    // The length goes along with the pointer, so zero bytes inside the data don't end the view.
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Enough of the unpacked start of a gzip file for its own signature.
constexpr std::size_t unpacked_start = 64;

// The first bytes that the gzip data `bytes` unpacks to; nothing where they
// can't be unpacked.
std::optional<std::string> gunzipped_start(std::span<const std::byte> bytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header rather than its own.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    std::array<unsigned char, unpacked_start> out{};
    // The cast only meets zlib's non-const pointer type; inflate reads its input without writing
    // to it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(bytes.data()));
    // The cap of 1 MiB keeps a large file's size within zlib's uInt.
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1 << 20));
    stream.next_out = out.data();
    stream.avail_out = out.size();
    int status = Z_OK;
    // Ends once 64 bytes are out, so the work stays small however much the file unpacks to.
    while (status == Z_OK && stream.avail_out > 0 && stream.avail_in > 0)
        status = inflate(&stream, Z_SYNC_FLUSH);
    const std::size_t made = out.size() - stream.avail_out;
    inflateEnd(&stream);
    // A truncated file still gives the bytes made before it ran out, possibly fewer than 64;
    // corrupt data gives nothing. The stream is already released by here, on either path.
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out.data()), made);
}

// The last component of a path, and that without the extensions `drop`
// names in turn ("gulim16.pcf.gz" less ".gz" and ".pcf" is "gulim16").
std::string_view name_of(std::string_view path)
{
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}
std::string_view without(std::string_view name, std::string_view extension)
{
    // The rest must hold something besides dots, so "..gz" stays whole as well.
    if (name.size() > extension.size() && name.ends_with(extension)) {
        const std::string_view rest = name.substr(0, name.size() - extension.size());
        // Only the extension, never the whole name: ".gz" is a name.
        if (rest.find_first_not_of('.') != std::string_view::npos) return rest;
    }
    return name;
}
std::string_view stem(std::string_view path, std::initializer_list<std::string_view> drop)
{
    std::string_view name = name_of(path);
    // The order of `drop` matters, outermost first: with ".pcf" ahead of ".gz", "gulim16.pcf.gz"
    // would keep its ".pcf".
    for (const std::string_view extension : drop) name = without(name, extension);
    return name;
}

std::string bdf_name(std::string_view path, std::initializer_list<std::string_view> drop)
{
    // The extension is added before quoting, so the whole name is one shell word. It has no
    // directory, so the command writes to the current one.
    return shell_word::quoted(std::string(stem(path, drop)) + ".bdf");
}

std::string pcf(std::string_view path, std::string_view how)
{
    return "it is a PCF font" + std::string(how) + "; make a BDF of it with pcf2bdf " +
           shell_word::quoted(path) + " > " + bdf_name(path, {".gz", ".pcf"}) + " and import that";
}

std::string outline(std::string_view path, std::string_view what)
{
    // At 72 dots an inch a point is one pixel, so 16 points make the 16-pixel size.
    return "it is " + std::string(what) +
           "; make a 16-pixel BDF of it with otf2bdf -p 16 -r 72 -o " +
           bdf_name(path, {".ttf", ".otf", ".ttc", ".woff", ".woff2", ".TTF", ".OTF"}) + " " +
           shell_word::quoted(path) + " and import that";
}

// A file a compressor made: unpacked by `command` ("xz -dc").
std::string packed(std::string_view path, std::string_view compressor, std::string_view suffix,
                   std::string_view command)
{
    std::string name(without(name_of(path), suffix));
    // Without the suffix to drop, the output would have the input's own name, and the shell's ">"
    // could empty the file before it is read.
    if (name == name_of(path)) name += ".unpacked";
    return "it is compressed with " + std::string(compressor) + "; unpack it with " +
           std::string(command) + " " + shell_word::quoted(path) + " > " +
           shell_word::quoted(name) + " and import that";
}

std::string not_read(std::string_view what)
{
    return "it is " + std::string(what) +
           ", which the import does not read (a BDF or .hex font, a sheet or the text form)";
}

}  // namespace

std::string foreign_format(std::span<const std::byte> bytes, std::string_view path)
{
    const std::string_view start = as_text(bytes);
    const auto begins = [&](std::string_view signature) { return start.starts_with(signature); };
    using namespace std::string_view_literals;
    // The literal is in two pieces because a \x escape takes every hex digit after it, and 'f' and
    // 'c' are such digits.
    if (begins("\x01"
               "fcp"))
        return pcf(path, "");
    if (begins("\x1F\x8B")) {
        // Gzip data that can't be unpacked, or that holds something other than a PCF font, falls
        // through to the general advice.
        const std::optional<std::string> unpacked = gunzipped_start(bytes);
        if (unpacked && unpacked->starts_with("\x01"
                                              "fcp"))
            return pcf(path, " compressed with gzip");
        return packed(path, "gzip", ".gz", "gzip -dc");
    }
    // The sv suffix is essential: a plain literal would end at its first zero byte, and every file
    // begins with the empty string.
    if (begins("\x00\x01\x00\x00"sv) || begins("true")) return outline(path, "a TrueType font");
    if (begins("OTTO")) return outline(path, "an OpenType font");
    if (begins("ttcf")) return outline(path, "a TrueType collection");
    if (begins("wOFF")) return outline(path, "a WOFF font");
    if (begins("wOF2")) return outline(path, "a WOFF2 font");
    if (begins("BZh")) return packed(path, "bzip2", ".bz2", "bzip2 -dc");
    // Split before the '7', itself a hex digit; the sv keeps the closing zero byte in the
    // signature.
    if (begins("\xFD"
               "7zXZ\x00"sv))
        return packed(path, "xz", ".xz", "xz -dc");
    if (begins("\x28\xB5\x2F\xFD")) return packed(path, "zstd", ".zst", "zstd -dc");
    if (begins("PK\x03\x04"))
        return "it is a zip archive; take the font out of it first (unzip -l " +
               shell_word::quoted(path) + " lists what it holds)";
    if (begins("\x36\x04") || begins("\x72\xB5\x4A\x86"))
        return not_read("a Linux console font (PSF)");
    if (begins("MZ")) return not_read("a Windows program or .fon font");
    if (begins("\xFF\xD8\xFF")) return not_read("a JPEG image");
    if (begins("GIF87a") || begins("GIF89a")) return not_read("a GIF image");
    if (begins("%PDF-")) return not_read("a PDF document");
    // Reached by files shorter than a signature too, since starts_with is false for them.
    return {};
}

}  // namespace signatures
