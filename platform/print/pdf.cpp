// PDF of pages through cairo with the Ming font embedded (cairo embeds the glyphs used).
#include "platform/print/pdf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cerrno>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/print/output.h"

namespace prt {

namespace {

// One character of a code page: its UTF-8 and its glyph in the font.
struct Glyph {
  // The whole conversion of the character, which put() hands to cairo as the text behind the
  // glyph; it can hold more than one code point.
  std::string utf8;
  // Index in the loaded face, so it means nothing once another face is loaded; 0 is the font's
  // missing-character glyph.
  unsigned long index = 0;
};

}  // namespace

// The state behind PdfWriter, which keeps the cairo and FreeType types out of the header. Its
// address is the closure cairo passes to onWrite, so it must stay put while the surface lives.
struct PdfWriter::Impl {
  PdfOptions options;
  std::function<bool(const char*, std::size_t)> write;
  int fd = -1;               // when writing a file
  bool writeFailed = false;
  FT_Library ft = nullptr;
  FT_Face face = nullptr;
  // Code page the face was chosen for; loadFont() compares it to decide whether a page needs
  // another face.
  int faceCodePage = 0;
  cairo_font_face_t* fontFace = nullptr;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  double ascent = 0.8;       // of the em, from the font
  std::unordered_map<std::uint32_t, Glyph> glyphs;  // key: code-page bytes of the character

  // Dropping an unfinished surface can still send output through onWrite, so the surface goes
  // before the descriptor is closed. The cairo font face wraps the FreeType face, and that face
  // belongs to the library, hence the order of those three.
  ~Impl() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    if (fontFace) cairo_font_face_destroy(fontFace);
    if (face) FT_Done_Face(face);
    if (ft) FT_Done_FreeType(ft);
    if (fd >= 0) ::close(fd);
  }

  // Called by cairo with each run of PDF bytes. After the first failure write is not called again,
  // so nothing lands behind a gap in the output.
  static cairo_status_t onWrite(void* closure, const unsigned char* data, unsigned int length) {
    auto* self = static_cast<Impl*>(closure);
    if (self->writeFailed) return CAIRO_STATUS_WRITE_ERROR;
    if (!self->write(reinterpret_cast<const char*>(data), length)) {
      self->writeFailed = true;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    return CAIRO_STATUS_SUCCESS;
  }

  // Makes face, fontFace and ascent fit the code page. Pages of the same code page return at once,
  // so the glyph cache carries over from page to page.
  bool loadFont(int codePage, std::string& error) {
    if (face && faceCodePage == codePage) return true;
    int index = options.fontIndex >= 0 ? options.fontIndex : (codePage == cp::kGbk ? 0 : 2);
    if (!ft && FT_Init_FreeType(&ft) != 0) {
      error = "cannot start the font library";
      return false;
    }
    // Opened into a local first, so a failure leaves the current face in place. A file without a
    // face at the wanted index falls back to its first one.
    FT_Face f = nullptr;
    if (FT_New_Face(ft, options.fontFile.c_str(), index, &f) != 0 &&
        FT_New_Face(ft, options.fontFile.c_str(), 0, &f) != 0) {
      error = "cannot read the print font " + options.fontFile;
      return false;
    }
    if (fontFace) cairo_font_face_destroy(fontFace);
    if (face) FT_Done_Face(face);
    face = f;
    faceCodePage = codePage;
    // Both halves of the cache depend on what just changed: the same two bytes are different
    // characters in Big5 and GBK, and the indices belong to the old face.
    glyphs.clear();
    fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (face->units_per_EM > 0 && face->ascender > 0)
      ascent = static_cast<double>(face->ascender) / (face->ascender - face->descender);
    return true;
  }

  // Looks the character up by its bytes, converting it on first use only. The bytes 0xA4 0x40 give
  // the key 0xA440, a single byte its own value. The reference stays valid as the map grows, until
  // loadFont() clears it.
  const Glyph& glyphOf(std::string_view ch, int codePage) {
    std::uint32_t key = static_cast<unsigned char>(ch[0]);
    if (ch.size() > 1) key = key << 8 | static_cast<unsigned char>(ch[1]);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    g.utf8 = cp::toUtf8(ch, codePage);
    // The first character of the conversion (an unmapped two-byte code gives two U+FFFD).
    std::uint32_t cpnt = 0;
    // Decodes one UTF-8 sequence by its lead byte: E7 B4 B0 gives 7 << 12 | 0x34 << 6 | 0x30 =
    // U+7D30. An empty conversion leaves 0.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(g.utf8.data());
    std::size_t n = g.utf8.size();
    if (n >= 1 && u[0] < 0x80) cpnt = u[0];
    else if (n >= 2 && (u[0] & 0xE0) == 0xC0) cpnt = (u[0] & 0x1Fu) << 6 | (u[1] & 0x3Fu);
    else if (n >= 3 && (u[0] & 0xF0) == 0xE0)
      cpnt = (u[0] & 0x0Fu) << 12 | (u[1] & 0x3Fu) << 6 | (u[2] & 0x3Fu);
    else if (n >= 4)
      cpnt = (u[0] & 0x07u) << 18 | (u[1] & 0x3Fu) << 12 | (u[2] & 0x3Fu) << 6 | (u[3] & 0x3Fu);
    g.index = FT_Get_Char_Index(face, cpnt);
    return glyphs.emplace(key, std::move(g)).first->second;
  }
};

// A file that cannot be opened leaves error_ set, and put() and finish() then refuse before they
// touch the unset write function.
PdfWriter::PdfWriter(const std::string& path, PdfOptions options) : impl_(new Impl) {
  impl_->options = std::move(options);
  impl_->fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (impl_->fd < 0) {
    error_ = "cannot make the PDF file " + path + ": " + std::strerror(errno);
    return;
  }
  impl_->write = fdWriter(impl_->fd);
}

PdfWriter::PdfWriter(std::function<bool(const char*, std::size_t)> write, PdfOptions options)
    : impl_(new Impl) {
  impl_->options = std::move(options);
  impl_->write = std::move(write);
}

PdfWriter::~PdfWriter() = default;

bool PdfWriter::put(const Page& page) {
  if (!error_.empty()) return false;
  Impl& m = *impl_;
  if (!m.loadFont(page.codePage, error_)) return false;
  // PDF sizes are in points, 72 to the inch: 8.5 × 11 inches becomes 612 × 792.
  const double wPt = page.paper.pageWidth() * 72.0, hPt = page.paper.pageHeight() * 72.0;
  // The surface waits for the first page because cairo wants a page size to create it. Later pages
  // only change the size, which must happen before anything is drawn on them.
  if (!m.surface) {
    m.surface = cairo_pdf_surface_create_for_stream(&Impl::onWrite, &m, wPt, hPt);
    if (!m.options.title.empty())
      cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_TITLE,
                                     m.options.title.c_str());
    cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_CREATOR, "trading-books");
    m.cr = cairo_create(m.surface);
  } else {
    cairo_pdf_surface_set_size(m.surface, wPt, hPt);
  }
  cairo_t* cr = m.cr;
  cairo_save(cr);
  // The offset is applied before the scale, so it is in points. After the scale all coordinates
  // are device units of the page: at 360 dpi one unit is 0.2 point.
  cairo_translate(cr, page.paper.offsetX * 72.0, page.paper.offsetY * 72.0);
  cairo_scale(cr, 72.0 / page.dpiX, 72.0 / page.dpiY);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_font_face(cr, m.fontFace);

  std::vector<cairo_glyph_t> gl;
  std::vector<cairo_text_cluster_t> cl;
  std::string utf8;
  for (const Text& t : page.texts) {
    if (t.bytes.empty()) continue;
    // The print font: height cellH, a single-byte cell cellW (a full-width glyph two cells).
    double fh = std::trunc(t.cellH), fw = std::trunc(t.cellW);
    if (fh <= 0 || fw <= 0) continue;
    cairo_matrix_t fm;
    // The em is stretched to two cells by the character height, so a full-width glyph fills both
    // cells and a half-em glyph one. With cellW 24 and cellH 48 the matrix is 48 × 48; doubling
    // the width factor makes it 96 × 48.
    cairo_matrix_init_scale(&fm, 2 * fw, fh);
    cairo_set_font_matrix(cr, &fm);
    const double baseline = t.y + m.ascent * fh;
    std::vector<int> off = t.byteOffsets();
    gl.clear();
    cl.clear();
    utf8.clear();
    bool vertical = t.codes.vertical();
    std::vector<std::size_t> turned;  // glyphs drawn apart, turned (vertical face)
    for (std::size_t i = 0; i < t.bytes.size();) {
      std::size_t n = cp::charLen(t.bytes, i);
      std::string_view ch(t.bytes.data() + i, n);
      // Spaces need no glyph: each position comes from off[i], not from the glyph before it, so
      // what follows a space keeps its column.
      if (!(n == 1 && ch[0] == ' ')) {
        const Glyph& g = m.glyphOf(ch, page.codePage);
        cairo_glyph_t cg;
        cg.index = g.index;
        cg.x = t.x + off[i];
        cg.y = baseline;
        // Records the index the glyph is about to take in gl, so turned is in ascending order and
        // the loop below can walk it with one counter.
        if (vertical && n == 2) turned.push_back(gl.size());
        gl.push_back(cg);
        // One cluster per glyph, as long as its UTF-8. The lengths must add up to the size of
        // utf8, or cairo rejects the call.
        cl.push_back(cairo_text_cluster_t{static_cast<int>(g.utf8.size()), 1});
        utf8 += g.utf8;
      }
      i += n;
    }
    if (gl.empty()) continue;
    // A clip can only shrink, so each text sets its own between a save and a restore.
    cairo_save(cr);
    cairo_rectangle(cr, t.x, t.y, t.clipW(), t.clipH);
    cairo_clip(cr);
    if (turned.empty()) {
      cairo_show_text_glyphs(cr, utf8.data(), static_cast<int>(utf8.size()), gl.data(),
                             static_cast<int>(gl.size()), cl.data(), static_cast<int>(cl.size()),
                             cairo_text_cluster_flags_t(0));
    } else {
      // Glyph by glyph: a turned glyph rotates about the centre of its two cells.
      std::size_t u = 0, k = 0;
      for (std::size_t j = 0; j < gl.size(); ++j) {
        int len = cl[j].num_bytes;
        cairo_glyph_t g = gl[j];
        cairo_save(cr);
        if (k < turned.size() && turned[k] == j) {
          ++k;
          double cx = g.x + fw, cy = t.y + fh / 2;
          cairo_translate(cr, cx, cy);
          cairo_rotate(cr, -M_PI / 2);
          // The origin is now the centre of the two cells, so the glyph starts fw to its left.
          // With fh 48 and ascent 0.8 the baseline lies 38.4 − 24 = 14.4 below the centre, as it
          // did before turning.
          g.x = -fw;
          g.y = m.ascent * fh - fh / 2;
        }
        cairo_text_cluster_t c{len, 1};
        cairo_show_text_glyphs(cr, utf8.data() + u, len, &g, 1, &c, 1,
                               cairo_text_cluster_flags_t(0));
        cairo_restore(cr);
        // Advances for upright and turned glyphs alike, since u is the byte offset of the next
        // cluster in utf8.
        u += static_cast<std::size_t>(len);
      }
    }
    cairo_restore(cr);
  }
  cairo_restore(cr);
  cairo_show_page(cr);
  // A cairo context keeps its first error, so one check here covers all the drawing of the page.
  if (cairo_status(cr) != CAIRO_STATUS_SUCCESS || m.writeFailed) {
    error_ = m.writeFailed ? "cannot write the PDF" : cairo_status_to_string(cairo_status(cr));
    return false;
  }
  return true;
}

bool PdfWriter::finish() {
  Impl& m = *impl_;
  if (!error_.empty()) return false;
  if (!m.surface) {
    // A document without pages still is a PDF of one empty letter page.
    Page empty;
    if (!put(empty)) return false;
  }
  cairo_destroy(m.cr);
  m.cr = nullptr;
  // Finishing writes the rest of the PDF, so failures can still appear here; the status is read
  // before the surface is destroyed.
  cairo_surface_finish(m.surface);
  cairo_status_t st = cairo_surface_status(m.surface);
  cairo_surface_destroy(m.surface);
  m.surface = nullptr;
  if (st != CAIRO_STATUS_SUCCESS || m.writeFailed) {
    error_ = m.writeFailed ? "cannot write the PDF" : cairo_status_to_string(st);
    return false;
  }
  if (m.fd >= 0) {
    // EINVAL means the descriptor is of a kind that cannot be synced, such as a pipe, and is not a
    // write failure. With a caller's write function fd is −1 and this block is skipped.
    bool ok = ::fsync(m.fd) == 0 || errno == EINVAL;
    if (::close(m.fd) != 0) ok = false;
    // Keeps the destructor from closing the same descriptor number again.
    m.fd = -1;
    if (!ok) {
      error_ = std::string("cannot write the PDF: ") + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace prt
