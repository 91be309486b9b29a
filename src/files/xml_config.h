// CXMLConfig: a key/value settings store kept in a small XML file in GBK.
//
// The root element is "绛霓录配置"; each key is one child element named by the
// key, with the attribute "value" (the value as text) and optionally
// "comment" (a Chinese description).  Values and comments are GBK bytes read
// and written without any conversion.  Reading a missing or empty key writes
// its default (and comment) into the store.  Setters never save: callers that
// must persist at once call `save` (or `trySave`) afterwards.
#pragma once

#include <pugixml.hpp>

#include <string>

// ---- GBK XML documents (the settings stores and the patch descriptions) ----

// Deepest nesting a document may have.  Real files have two to four levels;
// a file nested far deeper is damaged (saved with one tab per level, 100,000
// levels would take gigabytes).
inline constexpr int kMaxXmlDepth = 64;

// The text of a new document: the GBK declaration and an empty root element.
std::string newGbkDocumentText(const std::string& rootName);
// The bytes of a document file: a compressed document (`compressed`) or a
// plain file, from disk first, then the pack set.  False when the file is
// missing or cannot be read; an empty file gives true and no bytes.
bool readDocumentBytes(const std::string& path, bool compressed, std::string& bytes);
// Parses GBK bytes, passed through as they are.  Null when the document is
// good, else what is wrong with it ("not well-formed XML", "nested too deep").
const char* parseGbkDocument(pugi::xml_document& document, const std::string& bytes);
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
    // writable store (one that exists but cannot be read, is no XML, is
    // nested too deep or lacks the root) is renamed aside with the suffix
    // ".bad"; a read-only store never touches its file.
    CXMLConfig(const std::string& path, bool compressed, bool readOnly = false);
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
    void setInt(const std::string& key, int value, const std::string& comment);
    // Creates the key element and its value as needed and sets the value; a
    // non-empty comment creates or overwrites "comment".  Marks the store
    // modified.
    void setString(const std::string& key, const std::string& value, const std::string& comment);
    bool hasKey(const std::string& key) const;

    // Writes the file when modified and writable, then clears the modified
    // flag.  Throws ZYR_Exception 5 "File %s create error!" when the file
    // cannot be written; the old file is then kept and the store stays
    // modified.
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
    void setAside(const char* why);

    bool modified_ = false;
    bool readOnly_ = false;
    bool compressed_ = false;
    std::string path_;
    pugi::xml_document document_;
    std::string rootName_;
    pugi::xml_node root_;
};
