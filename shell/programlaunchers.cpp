// The one place where the main frame's menu meets the list windows of the other folders.
#include "launchers.h"

// The list windows hold their forms by pointer; the form class must be complete where they are used.
#include "platform/updateform.h"

#include "foods/browsefood.h"
#include "foods/browsejobs.h"
#include "foods/foodimport.h"
#include "foods/foodimportwindow.h"
#include "household/browsemembers.h"
#include "household/householdmeals.h"
#include "recipes/brrecepies.h"
#include "recipes/recipeimport.h"

namespace nm::shell {

ListLaunchers programLaunchers() {
    ListLaunchers launchers;
    launchers.foods = &foods::createBrowseFood;
    launchers.groups = &foods::createBrowseJobs;
    launchers.recipes = &recipes::createBrRecepies;
    launchers.meals = &household::createHouseholdMeals;
    launchers.members = &household::createBrowseMembers;
    launchers.importFoods = &foods::createFoodImportWindow;
    launchers.exportFoods = [](platform::Session& session, const QString& path) {
        return foods::exportAllFoods(session.store(), path);
    };
    launchers.recipeImport = &recipes::createRecipeImport;
    return launchers;
}

} // namespace nm::shell
