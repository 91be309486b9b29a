/*
 * Keeps a settings tree in memory and moves it between its file and pugixml without converting the
 * text. The constructor reads the bytes, checks them against the limits, parses them and finds the
 * root; when that yields no usable tree it starts a new document, and a damaged file on disk is
 * renamed aside or left alone with the store read-only. Getters put missing defaults in through
 * the setters, which test the whole serialized text before they keep a change. Setters only mark
 * the store modified; save does the writing, at the latest from the destructor.
 */
#include "files/xml_config.h"

#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "files/player_file_gate.h"
#include "base/log.h"
#include "base/zyr_exception.h"

#include <cerrno>
#include <climits>
#include <new>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

const char* const CXMLConfig::kRootName = "绛霓录配置";

namespace {

constexpr const char* kGbkDeclaration = "<?xml version=\"1.0\" encoding=\"gbk\"?>\n";

// The XML library's writer interface feeding a memory string.
class StringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { result.append(static_cast<const char*>(data), size); }

    std::string result;
};

// Something other than a folder is at the path on disk (a link that leads
// nowhere included).
bool presentOnDisk(const std::string& path)
{
    // lstat looks at the link itself, so a link to a folder counts as present as well.
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

std::string newGbkDocumentText(const std::string& rootName)
{
    return std::string(kGbkDeclaration) + "<" + rootName + ">\n</" + rootName + ">\n";
}

DocumentRead readDocumentBytes(const std::string& path, bool compressed, uint32_t limit, std::string& bytes)
{
    bytes.clear();
    PlayerFileRead pass(storeKindOf(path));
    // A file that is simply not there is no fault: a first run has no
    // settings yet, and the updater may not have fetched anything.
    if (!presentOnDisk(path) && !fileExistsNow(path.c_str()))
        return DocumentRead::Missing;
    char* buffer = nullptr;
    int32_t length = 0;
    DocumentRead outcome = DocumentRead::Read;
    if (compressed) {
        length = readCompressedDocument(path.c_str(), buffer, limit);
        if (length < 0)
            outcome = DocumentRead::Unreadable;
    } else {
        const int32_t read = readWholeFileWithin(path.c_str(), limit, buffer, &length);
        if (read != 0)
            outcome = read == kFileTooLarge ? DocumentRead::TooLarge : DocumentRead::Unreadable;
    }
    // An empty file stays Read with no bytes, which the constructor takes as a reason to start a
    // new document, not as damage.
    if (outcome == DocumentRead::Read && length > 0) {
        try {
            bytes.assign(buffer, size_t(length));
        } catch (...) {
            // The buffer is a raw pointer, so it must be freed before the exception passes on; the
            // constructor catches a bad_alloc from here.
            deleteBuffer(buffer);
            throw;
        }
    }
    deleteBuffer(buffer);
    return outcome;
}

std::string parseGbkDocument(pugi::xml_document& document, const std::string& bytes, const XmlLimits& limits)
{
    document.reset();
    std::string fault = xmlLimitFault(bytes, limits);
    if (!fault.empty())
        return fault;
    // GBK passes through as an opaque byte stream: the library is told the
    // text is UTF-8 both ways, so it never converts anything.
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8);
    if (parsed)
        return "";
    // A failed parse can leave part of a tree behind; emptying it keeps callers from finding half
    // the keys.
    document.reset();
    // The constructor compares this text with kOutOfMemoryFault to tell a lack of memory from a
    // damaged file, so the constant has to be returned here.
    return parsed.status == pugi::status_out_of_memory ? kOutOfMemoryFault : "not well-formed XML";
}

std::string serializeGbkDocument(const pugi::xml_document& document)
{
    StringWriter writer;
    // The default parse options drop the declaration from the tree, so it is put in front by hand;
    // format_no_declaration stops the library from adding one of its own.
    writer.result = kGbkDeclaration;
    unsigned flags = pugi::format_default | pugi::format_no_declaration;
    document.save(writer, "\t", flags, pugi::encoding_utf8);
    return writer.result;
}

std::string setDamagedFileAside(const std::string& path)
{
    if (!presentOnDisk(path)) {
        // Set by hand because lstat succeeds on a folder and would leave an unrelated errno for
        // the caller to report.
        errno = ENOENT;
        return "";
    }
    std::string aside = path + ".bad";
    return rename(path.c_str(), aside.c_str()) == 0 ? aside : "";
}

CXMLConfig::CXMLConfig(const std::string& path, bool compressed, bool readOnly, const XmlLimits& limits)
    : readOnly_(readOnly), compressed_(compressed), path_(path), rootName_(kRootName), limits_(limits)
{
    std::string bytes;
    std::string fault;
    try {
        switch (readDocumentBytes(path_, compressed_, limits.bytes, bytes)) {
        case DocumentRead::Read:
            if (!bytes.empty())
                fault = parseGbkDocument(document_, bytes, limits);
            break;
        case DocumentRead::Missing:
            break;
        case DocumentRead::Unreadable:
            // A file that exists but cannot be read is damaged, not missing.
            if (presentOnDisk(path_))
                fault = "unreadable";
            break;
        case DocumentRead::TooLarge:
            fault = "more than " + std::to_string(limits.bytes) + " bytes";
            break;
        }
    } catch (const std::bad_alloc&) {
        fault = kOutOfMemoryFault;
    }
    // Noted before the swap below empties the string. The swap also gives the memory back, which
    // clear() need not do.
    const bool noBytes = bytes.empty();
    std::string().swap(bytes); // the tree holds its own copy

    // Must be tested first: running out of memory can also leave bytes empty, and the last branch
    // would then start a writable document that a save puts over a sound file.
    if (fault == kOutOfMemoryFault) {
        keepUnread();
    } else if (!fault.empty()) {
        setAside(fault);
        startNewDocument();
    } else if (noBytes) {
        startNewDocument();
    }

    root_ = document_.child(rootName_.c_str());
    if (!root_) {
        logWarning("XML文件操作异常。未找到根节点。\n");
        setAside("root element missing");
        startNewDocument();
        // root_ is a handle into document_, so the one found before the document was replaced
        // cannot be used.
        root_ = document_.child(rootName_.c_str());
    }
}

CXMLConfig::~CXMLConfig()
{
    // A destructor must not throw, hence trySave and not save.
    trySave();
}

void CXMLConfig::startNewDocument()
{
    document_.reset();
    // Parsed under the default limits and not limits_, so a store given tighter ones still gets
    // its bare root.
    parseGbkDocument(document_, newGbkDocumentText(rootName_), kSettingsStoreLimits);
    modified_ = true;
}

void CXMLConfig::keepUnread()
{
    logWarning("Settings file %s cannot be read for want of memory; its defaults are used and the file is kept "
               "as it is.\n",
               path_.c_str());
    // startNewDocument marks the store modified; this flag is what keeps save from writing those
    // defaults over the file.
    readOnly_ = true;
    startNewDocument();
}

void CXMLConfig::setAside(const std::string& why)
{
    if (readOnly_) {
        logWarning("Settings file %s is damaged (%s); its defaults are used.\n", path_.c_str(), why.c_str());
        return;
    }
    // A damaged copy that came from the pack set has nothing on disk to rename. The store stays
    // writable, and a later save puts a new file on disk.
    if (!presentOnDisk(path_)) {
        logWarning("Settings file %s is damaged (%s); defaults are used.\n", path_.c_str(), why.c_str());
        return;
    }
    std::string aside = setDamagedFileAside(path_);
    if (!aside.empty()) {
        logWarning("Settings file %s is damaged (%s); kept as %s, defaults are used.\n", path_.c_str(), why.c_str(),
                   aside.c_str());
        return;
    }
    // Written over, the file would be lost: it stays, and nothing is saved.
    logError("Settings file %s is damaged (%s) and cannot be renamed to %s.bad: %s; it is kept as it is and "
             "settings are not saved in this run.\n",
             path_.c_str(), why.c_str(), path_.c_str(), strerror(errno));
    readOnly_ = true;
}

// Reading can change the store: a missing or empty value goes through setInt, which marks it
// modified. The default is returned even if setInt refuses it.
int CXMLConfig::getInt(const std::string& key, int defaultValue, const std::string& comment)
{
    pugi::xml_attribute value = root_.child(key.c_str()).attribute("value");
    // pugixml gives "" for an attribute that does not exist, so text is not null here.
    const char* text = value.value();
    if (!value || text[0] == '\0') {
        setInt(key, defaultValue, comment);
        return defaultValue;
    }
    errno = 0;
    char* end = nullptr;
    // Parsed wider than int so that large values can be clamped: "3000000000" gives 2147483647.
    // Text after the digits is ignored, so "12abc" gives 12, while "abc" leaves end at text and
    // falls back to the default.
    long long number = strtoll(text, &end, 10);
    if (end == text) {
        logWarning("%s: the value \"%s\" of %s is not a number; %d is used.\n", path_.c_str(), text, key.c_str(),
                 defaultValue);
        return defaultValue;
    }
    if (number > INT_MAX)
        return INT_MAX;
    if (number < INT_MIN)
        return INT_MIN;
    return int(number);
}

std::string CXMLConfig::getString(const std::string& key, const std::string& defaultValue,
                                  const std::string& comment)
{
    pugi::xml_attribute value = root_.child(key.c_str()).attribute("value");
    if (!value || value.value()[0] == '\0') {
        setString(key, defaultValue, comment);
        return defaultValue;
    }
    return value.value();
}

bool CXMLConfig::setInt(const std::string& key, int value, const std::string& comment)
{
    return setString(key, std::to_string(value), comment);
}

// Makes the change in the tree first, since only the serialized result shows whether the limits
// hold, and undoes it if they do not. The flags newElement, newValue and newComment and the two
// old texts record what the undo needs.
bool CXMLConfig::setString(const std::string& key, const std::string& value, const std::string& comment)
{
    pugi::xml_node element = root_.child(key.c_str());
    const bool newElement = !element;
    if (newElement)
        element = root_.append_child(key.c_str());
    pugi::xml_attribute valueAttribute = element.attribute("value");
    const bool newValue = !valueAttribute;
    // Copied into a string because set_value may overwrite or free the text that value() points
    // to.
    const std::string oldValue = valueAttribute.value();
    if (newValue)
        valueAttribute = element.prepend_attribute("value");
    valueAttribute.set_value(value.c_str());
    pugi::xml_attribute commentAttribute = element.attribute("comment");
    const bool newComment = !commentAttribute && !comment.empty();
    const std::string oldComment = commentAttribute.value();
    if (!comment.empty()) {
        if (!commentAttribute)
            commentAttribute = element.insert_attribute_after("comment", valueAttribute);
        commentAttribute.set_value(comment.c_str());
    }

    // The store takes only what it can write back: a value that would make
    // the file pass its limits (a control byte is written as four) would
    // make every later save of this run fail.
    const std::string fault = xmlLimitFault(serializeGbkDocument(document_), limits_);
    if (fault.empty()) {
        modified_ = true;
        return true;
    }
    // Removing a new element takes its attributes with it. In an existing element, an attribute
    // made above is removed and one that was there gets its old text back. modified_ is not
    // touched, so earlier unsaved changes remain due for saving.
    if (newElement) {
        root_.remove_child(element);
    } else {
        if (newComment)
            element.remove_attribute(commentAttribute);
        else if (commentAttribute)
            commentAttribute.set_value(oldComment.c_str());
        if (newValue)
            element.remove_attribute(valueAttribute);
        else
            valueAttribute.set_value(oldValue.c_str());
    }
    logWarning("%s: %s is not set: written, the file would pass its limits (%s); the store is left as it was.\n",
               path_.c_str(), key.c_str(), fault.c_str());
    return false;
}

// True even when the element has an empty value, which getInt and getString treat as missing.
bool CXMLConfig::hasKey(const std::string& key) const
{
    return bool(root_.child(key.c_str()));
}

void CXMLConfig::save()
{
    // A read-only store returns here without an error and keeps its changes in memory, with
    // modified_ still set.
    if (!modified_ || readOnly_)
        return;
    std::string text = serializeGbkDocument(document_);
    // Nor a file that it would refuse to read.
    const std::string fault = xmlLimitFault(text, limits_);
    if (!fault.empty()) {
        logError("Cannot write %s: it would pass its limits (%s); the file is kept as it is.\n", path_.c_str(),
                 fault.c_str());
        throw ZYR_Exception(ERR_CREATE, "File %s create error!", path_.c_str());
    }
    // A store read as a compressed document is written back as one, or it
    // could not read its own file again.
    const bool written = compressed_ ? writeCompressedDocument(text.data(), int32_t(text.size()), path_.c_str(),
                                                               true, true) >= 0
                                     : writeFileAtomically(path_, text.data(), text.size());
    if (!written) {
        logError("Cannot write %s: %s\n", path_.c_str(), strerror(errno));
        throw ZYR_Exception(ERR_CREATE, "File %s create error!", path_.c_str());
    }
    // Reached only after a successful write. The throws above leave the flag set, so a later save,
    // such as the destructor's, tries again.
    modified_ = false;
}

// An exception leaving a noexcept function ends the program, so the last handler takes whatever
// the first two do not. Running out of memory while serializing lands in the std::exception
// handler.
bool CXMLConfig::trySave() noexcept
{
    try {
        save();
        return true;
    } catch (ZYR_Exception& e) {
        logError("%s\n", e.message());
    } catch (std::exception& e) {
        logError("Saving %s failed: %s\n", path_.c_str(), e.what());
    } catch (...) {
        logError("Saving %s failed.\n", path_.c_str());
    }
    return false;
}
