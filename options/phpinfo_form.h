// The "phpinfo()" dialog: reads the PHP version and modules from a server's phpinfo() page.
#pragma once
#include "options/base/phpinfo_page.h"
#include "options/base/phpinfo_request.h"
#include <QDialog>
#include <string>
#include <vector>

class QCloseEvent;
class QComboBox;
class QLabel;
class QPushButton;

// Ends with mrYes when the page named modules; a request that runs keeps the dialog open.
class TphpinfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TphpinfoForm(QWidget* parent = nullptr);
    ~TphpinfoForm() override;

    // The address list, newest first, as the comma text of [PHP] Infourls.
    void SetInfoUrls(const std::string& commaText);
    std::string InfoUrls() const;
    // What the last page gave.
    const TPhpInfo& Result() const { return result_; }
    bool Busy() const { return request_.Running(); }
    // The request the dialog runs (its bounds may be set before Go).
    TPhpInfoRequest& Request() { return request_; }

    void btn_goClick();
    void btn_stopClick();
    void btn_closeClick();

    QLabel* Label_URL;
    QComboBox* cb_url;
    QPushButton* btn_go;
    QPushButton* btn_stop;
    QPushButton* btn_close;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetBusy(bool busy);
    void RequestDone();
    std::vector<std::string> Urls() const;

    TPhpInfoRequest request_;
    TPhpInfo result_;
    std::string address_; // as typed when Go was pressed
    bool cursorSet_ = false;
};

// The options dialog's "phpinfo()" button: the dialog with the addresses of infoUrls (comma text), run
// modally; infoUrls gets the list back in every case. True, with result, when modules were found.
bool ShowPhpInfoForm(QWidget* parent, std::string& infoUrls, TPhpInfo& result);
