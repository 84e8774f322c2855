/*
 * Lays out the settings page at fixed positions and stores each control in a window member through
 * the references SettingsPage holds. Build connects no signals and loads no saved values.
 */
#include "settingspage.h"

#include "pagewidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace pagewidgets;

namespace {

// Adjacent literals join into one string, so only the \n marks break lines and the text box wraps
// the rest. The bytes must be UTF-8, as Build decodes them that way.
const char kMemo2Text[] =
    "Программное обеспечение Barlog ведёт коллекцию считанных 2D-штрихкодов (PDF417), по которой "
    "можно выбрать наиболее подходящий сканер штрихкодов.\n"
    "\n"
    "Для работы по сети (отмечен флажок \"Работа по сети\") укажите IP адрес компьютера с базой "
    "данных и путь к базе данных на этом компьютере. На компьютере с базой данных должен быть "
    "установлен сервер баз данных Firebird версии 2.x или новее.\n"
    "\n"
    "Работе по сети может мешать брандмауэр: настройте его так, чтобы он пропускал Firebird, или "
    "отключите его.\n"
    "\n"
    "Компонент кодирования glyphcoder должен быть зарегистрирован в системе: запустите сценарий "
    "регистрации из папки программы с правами администратора. Шрифт PDF417 (\"Code PDF417\") должен "
    "быть установлен.\n"
    "\n"
    "Примечание: при некоторых настройках принтера 2D-штрихкод печатается искажённым; проверьте "
    "настройки качества и точности печати принтера.";

}  // namespace

void SettingsPage::Build(QTabWidget* tabs) const
{
    QWidget* p = sheet = AddPage(tabs, "Настройки");

    hostLabel = MakeLabel(p, 20, 31, "ip адрес ПК с БД");
    host = MakeEdit(p, 152, 31, 128, 21);
    // The host and path fields both start disabled, which matches the network check box starting
    // unticked.
    host->setEnabled(false);
    network = new QCheckBox(QStringLiteral("Работа по сети"), p);
    network->setGeometry(302, 33, 97, 17);
    // Replaces the size set just above; the position 302, 33 stays.
    network->adjustSize();  // the caption needs more than the design's 97 pixels in Qt's fonts
    pathLabel = MakeLabel(p, 20, 71, "Путь к БД на ПК с БД");
    path = MakeEdit(p, 152, 63, 168, 21);
    path->setEnabled(false);
    save = MakeButton(p, 152, 152, 168, 30, "Записать");
    notes = new QPlainTextEdit(p);
    notes->setGeometry(32, 256, 512, 186);
    notes->setReadOnly(true);
    notes->setPlainText(QString::fromUtf8(kMemo2Text));
}
