// MD5 message digest (RFC 1321) over bytes fed in one or more pieces,
// rendered as lower-case hexadecimal text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

class MD5 {
public:
    MD5();
    // A finished digest of the whole text.
    explicit MD5(const std::string& text);

    void update(const unsigned char* bytes, size_t length);
    void update(const char* bytes, size_t length);
    // Pads and closes the digest; a second call does nothing.
    MD5& finalize();
    // 32 lower-case hex digits, or "" while not finalized.
    std::string hexdigest() const;

private:
    void transform(const uint8_t block[64]);

    bool finalized_ = false;
    uint8_t buffer_[64] = {};
    uint32_t count_[2] = {0, 0}; // bit count, low and high halves
    uint32_t state_[4];
    uint8_t digest_[16] = {};
};

std::ostream& operator<<(std::ostream& out, const MD5& md5);
