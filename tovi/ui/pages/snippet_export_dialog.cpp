#include "ui/pages/snippet_export_dialog.h"

#include "utils/export_utils.h"
#include "views/snippet_format.h"

#include <QFileDialog>
#include <QMessageBox>

void run_export_dialog(QWidget* parent, const std::vector<UserSnippet>& snippets)
{
    if (snippets.empty()) {
        QMessageBox::warning(parent, QStringLiteral("No Data"),
                             QStringLiteral("No snippets found to export!"));
        return;
    }
    const std::vector<ExportRecord> records = export_records(snippets);
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Export Snippets"),
                                                      QStringLiteral("my_snippets.json"),
                                                      QStringLiteral("JSON (*.json);;CSV (*.csv)"));
    if (path.isEmpty())
        return;
    const bool exported = path.endsWith(QLatin1String(".json"), Qt::CaseSensitive)
                              ? export_to_json(records, path)
                              : export_to_csv(records, path);
    if (exported)
        QMessageBox::information(parent, QStringLiteral("Export Success"),
                                 "Snippets exported to " + path);
    else
        QMessageBox::critical(parent, QStringLiteral("Export Failed"),
                              "Could not export to " + path);
}
