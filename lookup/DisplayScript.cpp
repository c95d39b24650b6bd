#include "lookup/DisplayScript.h"

#include <utility>

namespace prixolo {

DisplayScript::DisplayScript(QString linkText) : link_(std::move(linkText)) {}

std::vector<DisplayStep> DisplayScript::TakeSteps() { return std::exchange(steps_, {}); }

void DisplayScript::Keep(DisplayStep::Kind kind, QString text) {
    DisplayStep step;
    step.kind = kind;
    step.text = std::move(text);
    steps_.push_back(std::move(step));
}

void DisplayScript::SetLinkText(const QString& text) {
    link_ = text;
    Keep(DisplayStep::Kind::SetLinkText, text);
}

void DisplayScript::CheckIndicator(ShopIndicator indicator) {
    checked_.reset();
    checked_.set(static_cast<std::size_t>(indicator));
    Keep(DisplayStep::Kind::CheckIndicator);
    steps_.back().indicator = indicator;
}

bool DisplayScript::IsIndicatorChecked(ShopIndicator indicator) const {
    return checked_.test(static_cast<std::size_t>(indicator));
}

void DisplayScript::UncheckAllIndicators() {
    checked_.reset();
    Keep(DisplayStep::Kind::UncheckAllIndicators);
}

void DisplayScript::SetTitle(const QString& text) { Keep(DisplayStep::Kind::SetTitle, text); }

void DisplayScript::SetPriceCaption(const QString& text) {
    Keep(DisplayStep::Kind::SetPriceCaption, text);
}

void DisplayScript::ClearPriceList() { Keep(DisplayStep::Kind::ClearPriceList); }

void DisplayScript::AddPriceLine(const QString& line) { AddPriceLines(line, 1); }

void DisplayScript::AddPriceLines(const QString& lines, int lineCount) {
    if (lineCount <= 0) return;
    if (steps_.empty() || steps_.back().kind != DisplayStep::Kind::AddPriceLines) {
        Keep(DisplayStep::Kind::AddPriceLines, lines);
        steps_.back().lineCount = lineCount;
        return;
    }
    DisplayStep& step = steps_.back();
    step.text += u'\n';
    step.text += lines;
    step.lineCount += lineCount;
}

void DisplayScript::LoadPicture(const QString& path) { Keep(DisplayStep::Kind::LoadPicture, path); }

void DisplayScript::ShowMessage(const QString& text) { Keep(DisplayStep::Kind::ShowMessage, text); }

void PlayDisplayStep(DisplayStep& step, Display& display) {
    using Kind = DisplayStep::Kind;
    switch (step.kind) {
        case Kind::SetLinkText:
            display.SetLinkText(step.text);
            break;
        case Kind::CheckIndicator:
            display.CheckIndicator(step.indicator);
            break;
        case Kind::UncheckAllIndicators:
            display.UncheckAllIndicators();
            break;
        case Kind::SetTitle:
            display.SetTitle(step.text);
            break;
        case Kind::SetPriceCaption:
            display.SetPriceCaption(step.text);
            break;
        case Kind::ClearPriceList:
            display.ClearPriceList();
            break;
        case Kind::AddPriceLines:
            display.AddPriceLines(std::exchange(step.text, QString()), step.lineCount);
            break;
        case Kind::LoadPicture:
            try {
                display.LoadPicture(step.text);
            } catch (...) {
                // The picture stage drops its failures: the box keeps what it showed.
            }
            break;
        case Kind::ShowMessage:
            display.ShowMessage(step.text);
            break;
    }
}

}  // namespace prixolo
