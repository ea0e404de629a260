// The details page of a PHP function, built from its module file, and the steps that lead from a name
// (or an alias) to the page shown.
#pragma once
#include "assist/phpfunc/php_func_collection.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// What the page takes from the user's settings.
struct TPHPPageSettings {
    int32_t Version = 0;   // [PHP] Version
    std::string FirstHelp; // the first [PHP] Helps entry, "" when there is none
    std::string LanguageID = "en";
};

// Text as HTML: & < > and the double quote as entities.
std::string EscapeHTML(std::string_view text);
// The address with every "%f" (any case) replaced by the name, percent-encoded.
std::string FillHelpAddress(std::string_view address, std::string_view name);
// The lines of the page, each ended by LF. Every value is HTML-escaped.
std::string BuildPHPFunctionPage(const TPHPModuleFuncCollectionItem& detail, std::string_view module,
                                 const TPHPVersionCollection& versions, const TPHPPageSettings& settings);
// A page that says only message.
std::string BuildPHPMessagePage(std::string_view message);

// The pages of the function assistant: a name, or a list item, gives the page shown through OnShowPage.
class TPHPFunctionPages {
public:
    static constexpr int kMaxAliasSteps = 5;

    TPHPFunctionPages(TPHPFuncCollection& functions, const TPHPVersionCollection& versions)
        : functions_(functions), versions_(versions)
    {
    }

    std::string ModuleFolder; // the library's "php/" folder, with its "/"
    std::function<TPHPPageSettings()> Settings;
    // The translated "No description of %s." for a name.
    std::function<std::string(const std::string& name)> MissingText;
    std::function<void(const std::string& html)> OnShowPage;

    // The alias steps from a name: true when a function of that name was found and its page is shown (or
    // was shown already).
    bool ShowPHPFunctionByName(std::string_view name);
    // The page of a list item; an alias follows the alias steps.
    bool ShowFunction(const TPHPFuncCollectionItem& item);
    // The function whose page is shown ("" at first).
    const std::string& ShownName() const { return shown_; }
    // The next page is built anew even for the function shown (after the settings changed).
    void Forget() { shown_.clear(); }
    TPHPModuleFuncCollection& ModuleFunctions() { return module_; }

private:
    void ShowPage(const TPHPFuncCollectionItem& item);
    void ShowMissing(const std::string& name);
    // The module's file loaded into module_ unless it holds it already; false when there is none.
    bool LoadModule(const std::string& module);

    TPHPFuncCollection& functions_;
    const TPHPVersionCollection& versions_;
    TPHPModuleFuncCollection module_;
    std::string shown_;
    int aliasSteps_ = 0;
};
