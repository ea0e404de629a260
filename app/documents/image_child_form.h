// The image document window: a JPEG, PNG or GIF picture, centred, with the side panel of size, colours
// and clicked points, image-map areas, and the Edit menu's turn, mirror, resize and filter with one undo.
#pragma once
#include "app/documents/imaging/image_document.h"
#include "app/documents/mdi_child_form.h"
#include <QWidget>
#include <functional>
#include <map>
#include <string>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTimer;
class QToolButton;
class TAutoOptions;
class TCollapsibleBand;
class TCollapsibleBandBox;

// The picture control: paints the picture and reports the mouse over it in picture pixels.
class TImageView : public QWidget {
    Q_OBJECT
public:
    explicit TImageView(QWidget* parent = nullptr);
    void SetImage(const QImage& image);
    const QImage& Image() const { return image_; }
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage image_;
};

class TImageChildForm : public TMDIChildForm {
    Q_OBJECT
public:
    // autoOptions: [Images] JPEGQuality, ResizeFilter and AspectRatio are read and stored; both outlive the window.
    TImageChildForm(const TManualOptions& options, TAutoOptions& autoOptions, QWidget* parent = nullptr);
    ~TImageChildForm() override;

    bool LoadFromFile(const std::string& fileName) override;
    // An edited picture counts as modified until it is saved or an undo brings the loaded one back: Save
    // then goes to SaveAs (the file is kept as it was), and closing asks first.
    bool Save() override;
    bool SaveAs() override;
    bool MayClose() override;
    void UpdateState() override;
    void CheckOutsideChange() override;

    void CenterImage();
    // The bands but the animation band take their states from states (by band name) and keep every change
    // there; states outlives the window.
    void KeepBandStates(std::map<std::string, bool>& states);
    void AreaToClipboard(const std::string& shape, bool singlePair);
    // The right-hand panel: a proposed width above 20 gives 150, anything else 1.
    static int dfsSplitter1CanResize(int proposedWidth) { return proposedWidth > 20 ? 150 : 1; }

    const TImageDocument& Document() const { return document_; }
    // The picture shown: for a GIF the frame on screen.
    const TBitmap24& ShownPicture() const;
    int CurrentFrame() const { return frame_; }
    int MouseX = 0, MouseY = 0;

    // Asks for the name to save under ("" cancels); the main window's file dialog unless replaced.
    std::function<std::string(const std::string& suggested)> AskSaveFileName;
    // A file the window loaded joins the main window's recent-files list (the host's unless replaced).
    std::function<void(const std::string& fileName)> AddRecentFile;

    QScrollArea* ScrollBox;
    TImageView* Image;
    QSplitter* dfsSplitter1;
    QWidget* PanelRight;
    TCollapsibleBandBox* RAScrollMax;
    TCollapsibleBand* Max_BandData;
    TCollapsibleBand* RAScrollMaxBand_Color;
    TCollapsibleBand* RAScrollMaxBand_Coords;
    TCollapsibleBand* MaxBandAnimated;
    QLabel* Label_Size;
    QLabel* Panel_Color;
    QLabel* Label_ColorHex;
    QLabel* Label_ColorRed;
    QLabel* Label_ColorGreen;
    QLabel* Label_ColorBlue;
    QPushButton* btn_copycolor;
    QPushButton* btn_clearcolors;
    QListWidget* ListBox_Colors;
    QLabel* Label_Coords;
    QPushButton* btn_copycoords;
    QPushButton* btn_clearcoords;
    QPushButton* btn_areas;
    QMenu* PopupAreas;
    QListWidget* ListBox_Coords;
    QLabel* Label_Frames;
    QAction* menu_edit_undo;
    QAction* menu_edit_resize;
    QAction* menu_edit_turn_left;
    QAction* menu_edit_turn_right;
    QAction* menu_edit_mirrorh;
    QAction* menu_edit_mirrorv;
    QMenu* menu_filter;
    QMenu* menu_filter_noise;

    void ImageMouseMove(int x, int y);
    void ImageMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void btn_copycoordsClick();
    void btn_clearcoordsClick();
    void btn_copycolorClick();
    void btn_clearcolorsClick();
    void btn_areasClick();
    void menu_edit_undoClick();
    void menu_edit_resizeClick();
    void menu_edit_turn_leftClick();
    void menu_edit_turn_rightClick();
    void menu_edit_mirrorhClick();
    void menu_edit_mirrorvClick();
    void menu_filterClick(QAction* sender);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The main window sees the keys of the window (its pickers of profiles and documents).
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void BuildPanel();
    void BuildEditMenu();
    QAction* AddFilterItem(QMenu* menu, const char* name, const char* caption, int tag);
    void ShowPicture();
    void PictureEdited();
    void RefreshSizeLabel();
    void StartAnimation();
    void NextFrame();
    void ShowColor(uint32_t color);
    void ClearList(QListWidget* list, const char* noneSelected, const char* question);
    std::string ShownColorText(int x, int y) const;
    void SplitterMoved();

    TAutoOptions& autoOptions_;
    TImageDocument document_;
    int frame_ = 0;
    QTimer* animation_;
};
