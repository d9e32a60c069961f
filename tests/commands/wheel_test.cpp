// The mouse wheel's steps as keys, driven through the whole program with the scripted
// keyboard: in the command loop and in mark mode a step does what three presses of Down or
// Up do, and the prompts and the help screen take it as no character.
#include <string>
#include <vector>

#include "support/viewer_fixture.h"

namespace {

// Inside the temporary directory, where the marked lines are written.
using wheel_test = viewer_fixture<sandbox_test>;

// What a run leaves: the screen, the page's lines, the beeps and the exit status.
struct outcome {
    grid screen;
    line_no top_line, bottom_line;
    long bells;
    int status;
    bool operator==(const outcome&) const = default;
};

void PrintTo(const outcome& o, std::ostream* os) {
    *os << "top " << o.top_line << ", bottom " << o.bottom_line << ", " << o.bells
        << " bells, status " << o.status << ", screen" << ::testing::PrintToString(o.screen);
}

struct wheel_case {
    const char* name;
    keys wheel, arrows; // the same steps, with the wheel and with the arrow keys
};

std::vector<wheel_case> wheel_cases() {
    auto M = [] { return keys{}.press(key_M); };
    return {
        {"down from the first page", keys{}.press(key_wheel_down), keys{}.times(3, key_down)},
        {"two steps down", keys{}.times(2, key_wheel_down), keys{}.times(6, key_down)},
        {"up from line 11", keys{}.go_to(11).press(key_wheel_up),
         keys{}.go_to(11).times(3, key_up)},
        {"up onto the first page", keys{}.go_to(3).press(key_wheel_up),
         keys{}.go_to(3).times(3, key_up)},
        {"down past the end", keys{}.press(key_end).press(key_wheel_down),
         keys{}.press(key_end).times(3, key_down)},
        {"marking down", M().press(key_wheel_down), M().times(3, key_down)},
        {"marking up", M().times(8, key_down).press(key_wheel_up),
         M().times(8, key_down).times(3, key_up)},
        {"marking up below four lines", M().times(4, key_down).press(key_wheel_up),
         M().times(4, key_down).times(3, key_up)},
        {"marking down over a page turn", M().times(19, key_down).press(key_wheel_down),
         M().times(22, key_down)},
        {"marking down at the end", keys{}.go_to(55).press(key_M).times(5, key_wheel_down),
         keys{}.go_to(55).press(key_M).times(15, key_down)},
    };
}

TEST_F(wheel_test, a_step_is_three_presses_of_down_or_up) {
    file(numbered_lines(60, "\n"));
    auto outcome_of = [&](const keys& k) {
        int status = run(k);
        return outcome{screen_grid(), vs.top_line, vs.bottom_line, con.bells_total, status};
    };
    for (const wheel_case& c : wheel_cases()) {
        outcome arrows = outcome_of(c.arrows);
        EXPECT_EQ(outcome_of(c.wheel), arrows) << c.name;
    }
}

TEST_F(wheel_test, marked_lines_taken_with_the_wheel_are_written_as_with_down) {
    file(numbered_lines(60, "\n"));
    run(keys{}.press(key_M).press(key_wheel_down).to_file("wheel.txt"));
    run(keys{}.press(key_M).times(3, key_down).to_file("arrows.txt"));
    ASSERT_TRUE(dir.read("arrows.txt").has_value());
    EXPECT_EQ(dir.read("wheel.txt"), dir.read("arrows.txt"));
    EXPECT_EQ(dir.read("wheel.txt")->substr(0, 8), "line 1\r\n");
}

// A wheel key typed into a field would put a character 0 there and cut the number short.
TEST_F(wheel_test, the_line_number_prompt_ignores_the_wheel) {
    file(numbered_lines(60, "\n"));
    run(keys{}
            .press(key_alt_l)
            .type("1")
            .press(key_wheel_down)
            .press(key_wheel_up)
            .type("5")
            .press(key_enter));
    EXPECT_EQ(status_t(), "15");
    EXPECT_EQ(screen_line(1), "line 15");
}

TEST_F(wheel_test, the_output_prompt_takes_no_choice_from_the_wheel) {
    file(numbered_lines(60, "\n"));
    keys nothing = keys{}.press(key_M).times(2, key_down).press(key_M);
    keys wheeled = nothing;
    grid plain = grid_after(nothing.press(key_N));
    EXPECT_EQ(grid_after(wheeled.press(key_wheel_down).press(key_wheel_up).press(key_N)), plain);
    EXPECT_EQ(screen_line(1), "line 1");
    EXPECT_EQ(screen_attr(1, 1), palette::text); // marking over, nothing marked
}

// The help screen waits for any key: a step of the wheel closes it and scrolls nothing.
TEST_F(wheel_test, a_step_closes_the_help_screen_and_moves_nothing) {
    file(numbered_lines(60, "\n"));
    grid first = grid_after({});
    EXPECT_EQ(grid_after(keys{}.press(key_f1).press(key_wheel_down)), first);
    EXPECT_EQ(vs.top_line, 1);
}

} // namespace
