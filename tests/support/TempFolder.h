#pragma once
// A fresh, uniquely named folder under the system temp folder for one test, removed with everything
// in it when the test is done.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "test")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / ("orvanel_" + tag + "_XXXXXX")).string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    /// Empty when the folder could not be made.
    const std::filesystem::path& Path() const { return m_path; }
    /// The folder as a string ending with '/', as folder settings are written.
    std::string Dir() const { return m_path.string() + "/"; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

    /// Writes the bytes exactly (no line-end translation); returns the file's path.
    std::string Write(const std::string& name, std::string_view bytes) const
    {
        const std::string file = File(name);
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) const
    {
        return Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<unsigned char> ReadBytes(const std::string& name) const
    {
        const std::string text = Read(name);
        return std::vector<unsigned char>(text.begin(), text.end());
    }

private:
    std::filesystem::path m_path;
};

/// The whole content of a file, bytes as stored.
inline std::string ReadAll(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
