// CXMLConfig: a key/value settings store kept in a small XML file in GBK.
//
// The root element is "绛霓录配置"; each key is one child element named by the
// key, with the attribute "value" (the value as text) and optionally
// "comment" (a Chinese description).  Values and comments are GBK bytes read
// and written without any conversion.  Reading a missing or empty key writes
// its default (and comment) into the store.  Setters never save: callers that
// must persist at once call `save` (or `trySave`) afterwards.
#pragma once

#include "files/xml_limits.h"

#include <pugixml.hpp>

#include <string>

// ---- GBK XML documents (the settings stores and the patch descriptions) ----

// The limits of a settings store ("config.xml", "gamec.zml").  The game's own
// "config.xml" holds 36 keys of one element each, two attributes apiece (a
// value and its comment), two levels deep, in about 4 KB; "gamec.zml" holds
// one key.  Bounded: the unpacked size (256 KiB, sixty times a real file),
// the elements and texts (1024), the nesting (8 levels: saved with one tab a
// level, a deep file grows with the square of its depth), the attributes
// (4096 in all) and one attribute value (4096 bytes: a font's file name, a
// comment).  At those bounds the tree and its copies take about 1 MB.
inline constexpr XmlLimits kSettingsStoreLimits = {256u << 10, 1024, 8, 4096, 4096};

// The text of a new document: the GBK declaration and an empty root element.
std::string newGbkDocumentText(const std::string& rootName);

// How a document file was read.
enum class DocumentRead {
    Read,       // the bytes (none for an empty file)
    Missing,    // neither on disk nor in the pack set: nothing is logged
    Unreadable, // there, but it cannot be read (logged)
    TooLarge,   // larger than its limit allows (logged), nothing set aside for it
};
// The bytes of a document file of at most `limit` bytes: a compressed
// document (`compressed`; its declared size is held to the limit before
// anything is unpacked) or a plain file, from disk first, then the pack set.
DocumentRead readDocumentBytes(const std::string& path, bool compressed, uint32_t limit, std::string& bytes);
// Parses GBK bytes, passed through as they are.  "" when the document is
// good, else what is wrong with it ("not well-formed XML", what it passes of
// its limits, which are checked on the bytes first, or "out of memory" when
// the tree could not be made; the document is then empty).
std::string parseGbkDocument(pugi::xml_document& document, const std::string& bytes, const XmlLimits& limits);
// The fault of a document that could not be read for want of memory: the file
// itself may be sound, so it is neither set aside nor written over.
inline constexpr const char* kOutOfMemoryFault = "out of memory";
// Serialises a document with one tab per level and a first line that names
// the GBK encoding; the bytes pass through unchanged.
std::string serializeGbkDocument(const pugi::xml_document& document);
// Renames a damaged file on disk to "<path>.bad" (replacing an older one), so
// that a new file written in its place never loses it.  Returns the new name,
// or "" when nothing (or only a folder) is at the path or the rename failed
// (errno tells why).
std::string setDamagedFileAside(const std::string& path);

class CXMLConfig {
public:
    // Loads the file at `path` (as a compressed document when `compressed` is
    // set, else as a plain file from disk or the pack set) or starts a new
    // document when it is missing, empty or damaged.  A damaged file of a
    // writable store (one that exists but cannot be read, is no XML, passes
    // its limits or lacks the root) is renamed aside with the suffix ".bad";
    // where that rename fails, or the file could not be read for want of
    // memory, the store keeps the file as it is and is read-only for this
    // run.  A read-only store never touches its file.
    CXMLConfig(const std::string& path, bool compressed, bool readOnly = false,
               const XmlLimits& limits = kSettingsStoreLimits);
    // Saves (when modified and writable); failures are logged, never thrown.
    virtual ~CXMLConfig();

    CXMLConfig(const CXMLConfig&) = delete;
    CXMLConfig& operator=(const CXMLConfig&) = delete;

    // The value as a decimal integer; a missing or empty value writes the
    // default and comment and returns the default.  A value that does not
    // begin with a number gives the default (logged, the file is kept).
    int getInt(const std::string& key, int defaultValue, const std::string& comment);
    // The value text; a missing or empty value writes the default and comment.
    std::string getString(const std::string& key, const std::string& defaultValue, const std::string& comment);
    bool setInt(const std::string& key, int value, const std::string& comment);
    // Creates the key element and its value as needed and sets the value; a
    // non-empty comment creates or overwrites "comment".  Marks the store
    // modified.  A value or comment that would make the file pass the
    // store's limits when written (a save would refuse it, and with it every
    // other change) is not set: logged, the store as it was, false.
    bool setString(const std::string& key, const std::string& value, const std::string& comment);
    bool hasKey(const std::string& key) const;

    // Writes the file when modified and writable, then clears the modified
    // flag.  Throws ZYR_Exception 5 "File %s create error!" when the file
    // cannot be written, or would pass the store's limits (it would be
    // refused when read again); the old file is then kept and the store
    // stays modified.
    void save();
    // `save` that logs a failure instead of throwing; true when nothing was
    // left unsaved.
    bool trySave() noexcept;

    void setReadOnly(bool on) { readOnly_ = on; }
    bool isReadOnly() const { return readOnly_; }
    bool isModified() const { return modified_; }
    const std::string& path() const { return path_; }

    static const char* const kRootName; // "绛霓录配置"

private:
    void startNewDocument();
    void setAside(const std::string& why);
    // A file not read for want of memory: defaults, the file untouched.
    void keepUnread();

    bool modified_ = false;
    bool readOnly_ = false;
    bool compressed_ = false;
    std::string path_;
    pugi::xml_document document_;
    std::string rootName_;
    pugi::xml_node root_;
    XmlLimits limits_;
};
