#include "files/xml_config.h"

#include "files/atomic_file_writer.h"
#include "files/compressed_file.h"
#include "files/file_services.h"
#include "base/log.h"
#include "base/zyr_exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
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

// The depth of the deepest element, counted without recursion.
int nestingDepth(const pugi::xml_node& top)
{
    int depth = 0;
    int deepest = 0;
    pugi::xml_node node = top.first_child();
    while (node) {
        deepest = std::max(deepest, depth + 1);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == top)
                return deepest;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

// Something other than a folder is at the path on disk (a link that leads
// nowhere included).
bool presentOnDisk(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace

std::string newGbkDocumentText(const std::string& rootName)
{
    return std::string(kGbkDeclaration) + "<" + rootName + ">\n</" + rootName + ">\n";
}

bool readDocumentBytes(const std::string& path, bool compressed, std::string& bytes)
{
    bytes.clear();
    char* buffer = nullptr;
    int32_t length = 0;
    if (compressed)
        length = readCompressedDocument(path.c_str(), buffer);
    else if (readWholeFile(path.c_str(), buffer, &length) != 0)
        length = -1;
    if (length > 0)
        bytes.assign(buffer, size_t(length));
    deleteBuffer(buffer);
    return length >= 0;
}

const char* parseGbkDocument(pugi::xml_document& document, const std::string& bytes)
{
    // GBK passes through as an opaque byte stream: the library is told the
    // text is UTF-8 both ways, so it never converts anything.
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
        return "not well-formed XML";
    if (nestingDepth(document) > kMaxXmlDepth) {
        document.reset();
        return "nested too deep";
    }
    return nullptr;
}

std::string serializeGbkDocument(const pugi::xml_document& document)
{
    StringWriter writer;
    writer.result = kGbkDeclaration;
    unsigned flags = pugi::format_default | pugi::format_no_declaration;
    document.save(writer, "\t", flags, pugi::encoding_utf8);
    return writer.result;
}

std::string setDamagedFileAside(const std::string& path)
{
    if (!presentOnDisk(path)) {
        errno = ENOENT;
        return "";
    }
    std::string aside = path + ".bad";
    return rename(path.c_str(), aside.c_str()) == 0 ? aside : "";
}

CXMLConfig::CXMLConfig(const std::string& path, bool compressed, bool readOnly)
    : readOnly_(readOnly), compressed_(compressed), path_(path), rootName_(kRootName)
{
    std::string bytes;
    bool read = readDocumentBytes(path_, compressed_, bytes);
    if (!read || bytes.empty()) {
        // A file that exists but cannot be read is damaged, not missing.
        if (!read && presentOnDisk(path_))
            setAside("unreadable");
        startNewDocument();
    } else if (const char* fault = parseGbkDocument(document_, bytes)) {
        setAside(fault);
        startNewDocument();
    }

    root_ = document_.child(rootName_.c_str());
    if (!root_) {
        logWarning("XML文件操作异常。未找到根节点。\n");
        setAside("root element missing");
        startNewDocument();
        root_ = document_.child(rootName_.c_str());
    }
}

CXMLConfig::~CXMLConfig()
{
    trySave();
}

void CXMLConfig::startNewDocument()
{
    document_.reset();
    parseGbkDocument(document_, newGbkDocumentText(rootName_));
    modified_ = true;
}

void CXMLConfig::setAside(const char* why)
{
    if (readOnly_) {
        logWarning("Settings file %s is damaged (%s); its defaults are used.\n", path_.c_str(), why);
        return;
    }
    if (!presentOnDisk(path_)) {
        logWarning("Settings file %s is damaged (%s); defaults are used.\n", path_.c_str(), why);
        return;
    }
    std::string aside = setDamagedFileAside(path_);
    if (!aside.empty())
        logWarning("Settings file %s is damaged (%s); kept as %s, defaults are used.\n", path_.c_str(), why,
                 aside.c_str());
    else
        logError("Settings file %s is damaged (%s) and cannot be renamed to %s.bad: %s\n", path_.c_str(), why,
                 path_.c_str(), strerror(errno));
}

int CXMLConfig::getInt(const std::string& key, int defaultValue, const std::string& comment)
{
    pugi::xml_attribute value = root_.child(key.c_str()).attribute("value");
    const char* text = value.value();
    if (!value || text[0] == '\0') {
        setInt(key, defaultValue, comment);
        return defaultValue;
    }
    errno = 0;
    char* end = nullptr;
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

void CXMLConfig::setInt(const std::string& key, int value, const std::string& comment)
{
    setString(key, std::to_string(value), comment);
}

void CXMLConfig::setString(const std::string& key, const std::string& value, const std::string& comment)
{
    pugi::xml_node element = root_.child(key.c_str());
    if (!element)
        element = root_.append_child(key.c_str());
    pugi::xml_attribute valueAttribute = element.attribute("value");
    if (!valueAttribute)
        valueAttribute = element.prepend_attribute("value");
    valueAttribute.set_value(value.c_str());
    if (!comment.empty()) {
        pugi::xml_attribute commentAttribute = element.attribute("comment");
        if (!commentAttribute)
            commentAttribute = element.insert_attribute_after("comment", valueAttribute);
        commentAttribute.set_value(comment.c_str());
    }
    modified_ = true;
}

bool CXMLConfig::hasKey(const std::string& key) const
{
    return bool(root_.child(key.c_str()));
}

void CXMLConfig::save()
{
    if (!modified_ || readOnly_)
        return;
    std::string text = serializeGbkDocument(document_);
    // A store read as a compressed document is written back as one, or it
    // could not read its own file again.
    const bool written = compressed_ ? writeCompressedDocument(text.data(), int32_t(text.size()), path_.c_str(),
                                                               true, true) >= 0
                                     : writeFileAtomically(path_, text.data(), text.size());
    if (!written) {
        logError("Cannot write %s: %s\n", path_.c_str(), strerror(errno));
        throw ZYR_Exception(ERR_CREATE, "File %s create error!", path_.c_str());
    }
    modified_ = false;
}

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
