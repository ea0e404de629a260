// The file side of a test document: loading only takes the name and the file's time, saving and closing
// succeed.
#pragma once
#include <string>

template <class Document>
class TStubDocument : public Document {
public:
    using Document::Document;
    bool LoadFromFile(const std::string& fileName) override
    {
        this->SetFileName(fileName);
        this->RememberFileTime();
        return true;
    }
    bool Save() override { return true; }
    bool SaveAs() override { return true; }
    bool MayClose() override { return true; }
};
