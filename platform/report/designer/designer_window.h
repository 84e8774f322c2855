// The designer window: page view, palette, property panel, menus and tool bars.
#pragma once

#include "designer/document.h"
#include "designer/namelists.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMainWindow;
class QMenu;

namespace report {
class Report;
}

namespace report::designer {

class DesignScene;
class DesignView;
class Palette;
class PropertyPanel;

// The questions the designer asks its user; tests answer them without modal boxes.
class DesignerPrompts {
public:
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual ~DesignerPrompts() = default;
    virtual SaveAnswer AskSaveChanges(QWidget* parent, const QString& documentName) = 0;
    virtual QString AskOpenFileName(QWidget* parent, const QString& folder) = 0;
    virtual QString AskSaveFileName(QWidget* parent, const QString& suggested) = 0;
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
};
// The prompts designers use from now on (nullptr: message boxes and file dialogs). Returns the
// previous ones.
std::shared_ptr<DesignerPrompts> SetDesignerPrompts(std::shared_ptr<DesignerPrompts> prompts);

class DesignerWindow : public QDialog {
    Q_OBJECT
public:
    explicit DesignerWindow(Report& report, QWidget* parent = nullptr);
    ~DesignerWindow() override;

    void SetPrompts(std::shared_ptr<DesignerPrompts> prompts);

    DesignDocument& Document() { return *doc_; }
    DesignScene* Scene() const { return scene_; }
    DesignView* View() const { return view_; }
    Palette* PalettePanel() const { return palette_; }
    PropertyPanel* Properties() const { return props_; }
    // An action by its object name ("save", "undo", "alignLeft", ...).
    QAction* Action(const QString& name) const;
    const NameLists& Names() const { return names_; }

public slots:
    void NewReport();
    void OpenReport();
    bool Save();
    bool SaveAs();
    void Preview();
    void PageSetup();
    void Copy();
    void Cut();
    void Paste();
    void Duplicate();
    void Delete();
    void SelectAll();

    // Asks about unsaved changes; false when the user cancels.
    bool MaybeSave();
    void reject() override;
    // Zooms so the page's width fills the view.
    void FitWidth();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* AddAction(const QString& name, const QString& text, const QKeySequence& key, std::function<void()> fn);
    void BuildActions();
    void BuildMenus();
    void UpdateTitle();
    void UpdateActions();
    void CollectNames();
    bool WriteTo(const QString& path);
    void ChangeTemplate(const QString& what, const std::function<void(ReportTemplate&)>& fn);
    void ApplyZoom(double zoom);
    QMenu* ContextMenu();

    Report& report_;
    std::shared_ptr<DesignerPrompts> prompts_;
    DesignDocument* doc_;
    QMainWindow* main_;
    DesignScene* scene_;
    DesignView* view_;
    Palette* palette_;
    PropertyPanel* props_;
    QComboBox* zoomBox_ = nullptr;
    QComboBox* gridBox_ = nullptr;
    QLabel* status_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    NameLists names_;
    QString pictureField_;
    std::map<QString, QAction*> actions_;
    bool shown_ = false;
};

}  // namespace report::designer
