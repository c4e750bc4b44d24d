#pragma once
// How the main frame opens the list windows. Each launcher builds its list window for a session
// of its own and hands the window back; the window owns the session and ends it when it closes. The main
// frame places the window in its document area. An empty launcher leaves its menu entry without effect.

#include "platform/services.h"
#include "platform/session.h"
#include "recipes/recipejson.h"

#include <functional>
#include <memory>
#include <QWidget>

namespace nm::shell {

using ListLauncher = std::function<QWidget*(platform::Services&, std::unique_ptr<platform::Session>)>;
// "&Import Foods...": builds the preview of importing the file, on a session of its own.
using ImportLauncher =
    std::function<QWidget*(platform::Services&, std::unique_ptr<platform::Session>, const QString& path)>;
// "&Export Foods...": writes every food to the file; answers an empty text, or why it could not.
using ExportRunner = std::function<QString(platform::Session&, const QString& path)>;
// The window that shows what a recipe file's import will do and lets the user choose for the ingredients
// that name no food: it gets the plan worked out and the file's name.
using RecipeImportLauncher = std::function<QWidget*(platform::Services&, std::unique_ptr<platform::Session>,
                                                    recipes::exchange::ImportPlan, QString)>;

struct ListLaunchers {
    ListLauncher foods;                // BrowseFood: "Browse &Food List"
    ListLauncher groups;               // BrowseJobs: "Maintain Food &Group List"
    ListLauncher recipes;              // BrRecepies: "Browse &Recipe List"
    ListLauncher meals;                // HouseholdMeals: "Household &Meals"
    ListLauncher members;              // BrowseMembers: "Maintain &Household"
    ImportLauncher importFoods;        // FoodImportWindow: "&Import Foods..."
    ExportRunner exportFoods;          // "&Export Foods..."
    RecipeImportLauncher recipeImport; // "Import Reci&pes..." when some ingredients name no food
};

// The program's own launchers, wired in programlaunchers.cpp beside main().
ListLaunchers programLaunchers();

} // namespace nm::shell
