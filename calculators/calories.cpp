// SHOWCAL: the rider's weight and the calories burned per minute at thirteen
// riding speeds. The form runs with GL.REQUEST 0, which the main menu leaves
// as it is: no action message, and the completion field writes nothing, so
// CALORIE.DAT stays as it was created and the weight stays in CAL.WEIGHT
// until the program ends. F1 is not alerted here: there is no help.
#include "calculators/calories.h"

#include <cstdint>

#include "records/form.h"

namespace cz {
namespace {

enum Tag { kCalories = 1 };

// ---- SHOWCAL: 20 x 50, placed from the field it was reached through --------
// (from the menu entry on row 19: centred, rows 3-22, columns 16-65)

enum Field { kFirst = kFormFirst, kWeight, kCompletion, kConfirmation };

constexpr int kSpeeds = 13;

// Calories per minute per unit of body weight, one per speed, in the order
// of the rows (8, 10, 12, 14, 15, 16, 17, 18, 19, 20, 21, 23, 25 mph).
constexpr double kFactor[kSpeeds] = {0.0295, 0.0355, 0.0426, 0.0512, 0.0561, 0.0615, 0.0675,
                                     0.0740, 0.0811, 0.0891, 0.0975, 0.1173, 0.1411};

// The row of the table the refresh step writes next (1 is the 8 mph row).
std::uint8_t speed_row = 1;

constexpr Item kFormItems[] = {
    paint(5, 16, 1, 13, 0x1C),  // the label of the weight
    text(1, 1, "╔════════════════════════════════════════════════╗"),
    group(18, 1, 1, 0, 2),  // rows 2-19: the side lines; the separator draws over them
    text(2, 1, "║"),
    text(2, 50, "║"),
    text(4, 1, "╠════════════════════════════════════════════════╣"),
    text(20, 1, "╚════════════════════════════════════════════════╝"),
    text(3, 17, "Calorie Consumption"),
    text(5, 16, "Your Weight :"),
    text(7, 5, "8 mph  ="),
    text(8, 5, "10 mph ="),
    text(9, 5, "12 mph ="),
    text(10, 5, "14 mph ="),
    text(11, 5, "15 mph ="),
    text(12, 5, "16 mph ="),
    text(13, 5, "17 mph ="),
    text(14, 5, "18 mph ="),
    text(15, 5, "19 mph ="),
    text(16, 5, "20 mph ="),
    text(17, 5, "21 mph ="),
    text(18, 5, "23 mph ="),
    text(19, 5, "25 mph ="),
    group(kSpeeds, 1, 1, 0, 1, var(speed_row)),
    display(7, 14, Picture::N(5, 2)).named(kCalories),
    group(kSpeeds, 1, 1, 0, 1),
    text(7, 21, "Calories burned per minute"),
    catcher(19, 19).field(kFirst),
    entry(5, 30, Picture::N(6, 2), var(CAL.WEIGHT), kNumericLock).field(kWeight),
    catcher(5, 36).field(kCompletion),
    pause(5, 36, "").field(kConfirmation),
};
static_assert(is_form_screen(kFormItems, kCompletion));
const ScreenDesc kFormScreen{20, 50, 0, 0, 0x1E, kFormItems};

// No message line; the file name is never used, as nothing is written.
const FormVariant kTable{kFormScreen, CALORIE, "CALORIE", 0, kCompletion, kNoHelpKeys};

class Table : public FormHooks {
 public:
  // Each value shows its 14-digit text rounded to two decimals: 150 x 0.0355
  // is 5.324999999999999 as a double and shows 5.33. From 99.995 on (a weight
  // of 708.69 at 25 mph) the field fills with asterisks.
  void refresh() override {
    const double weight = CAL.WEIGHT;
    for (int row = 1; row <= kSpeeds; ++row) {
      speed_row = static_cast<std::uint8_t>(row);
      set_display(kCalories, weight * kFactor[row - 1]);
    }
  }
};

}  // namespace

void SHOWCAL() {
  Table table;
  update_form(kTable, table);
}

}  // namespace cz
