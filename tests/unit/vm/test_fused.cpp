// The machine runs some instruction sequences as one step, and some single instructions
// through a handler for their operation and operand types. Each unit here runs that way
// and again under the instruction trace, which runs every instruction on its own through
// the generic handlers: results, errors, stored variables, the index error flag and the
// memory totals must be the same both ways, including where an operand is not a plain
// real and the step hands over to the instructions.
#include <cmath>
#include <cstring>

#include "object/game_fixture.h"
#include "platform/console.h"
#include "platform/memory.h"
#include "vm/program.h"

namespace {

class FusedTest : public GameTest {
protected:
    // A script whose code is a new unit "scr_NAME".
    void Script(const std::string& name, const std::string& text) {
        WScript s;
        s.name = "scr_" + name;
        s.code = WCodeRef::Index(Unit(s.name, text));
        desc.scripts.push_back(s);
    }

    struct Outcome {
        bool ok = false;
        bool error = false;
        bool indexError = false;
        std::string message;
        CValue value;
        CValue stored;      // self.u afterwards
        int64_t bytes = 0;  // memory total and block count changes over a second run
        int64_t blocks = 0;
    };

    Outcome RunUnit(const std::string& name, CInstance* self, bool plain) {
        Outcome o;
        int index = -1;
        for (size_t k = 0; k < res.code.entries.size(); ++k)
            if (res.code.entries[k].offset && name == data.Text(res.code.entries[k].nameOffset)) index = int(k);
        if (index < 0) {
            ADD_FAILURE() << "no unit " << name;
            return o;
        }
        Code_ResetErrors();
        Game().error.last.clear();
        Game().indexError = true;  // a read of a built-in or an argument, or a text store, clears it
        if (plain) {
            EXPECT_TRUE(Console().SetTarget(std::string(ZORVEX_TEST_TMP) + "/fused_trace.log"));
            VM_Settings().instructionTrace = true;
        }
        // Run once before measuring: a run frees what the last one left in its locals,
        // which is then the same both ways.
        {
            CValue warm;
            VM_RunIndex(index, self, self, &warm);
            Code_ResetErrors();
            Game().error.last.clear();
            Game().indexError = true;
        }
        const MemoryCounters before = MemoryManager::Counters();
        o.ok = VM_RunIndex(index, self, self, &o.value);
        const MemoryCounters after = MemoryManager::Counters();
        VM_Settings().instructionTrace = false;
        Console().SetTarget("");
        o.bytes = int64_t(after.totals[0]) - int64_t(before.totals[0]);
        o.blocks = int64_t(after.blocks) - int64_t(before.blocks);
        o.error = Game().error.flag;
        o.message = Game().error.last;
        o.indexError = Game().indexError;
        Variable_GetByScope(kScopeSelf, Variable_Find("u"), 0, o.stored, VariableScope{self, self});
        return o;
    }

    static void ExpectSame(const Outcome& fused, const Outcome& plain) {
        EXPECT_EQ(fused.ok, plain.ok);
        EXPECT_EQ(fused.error, plain.error);
        EXPECT_EQ(fused.message, plain.message);
        EXPECT_EQ(fused.indexError, plain.indexError);
        EXPECT_EQ(fused.bytes, plain.bytes);
        EXPECT_EQ(fused.blocks, plain.blocks);
        for (auto [a, b] : {std::pair{&fused.value, &plain.value}, std::pair{&fused.stored, &plain.stored}}) {
            EXPECT_EQ(a->kind, b->kind);
            EXPECT_STREQ(a->Text(), b->Text());
            if (std::isnan(b->val)) EXPECT_TRUE(std::isnan(a->val));
            else EXPECT_EQ(a->val, b->val);
        }
    }

    // Whether some loaded unit runs a record through `handler`.
    bool Uses(int handler) const {
        for (size_t k = 0; k < res.code.entries.size(); ++k)
            if (const VMProgram* p = VM_Program(int(k)))
                for (const VMInst& in : p->insts)
                    if (in.handler == handler && in.handler != in.plain) return true;
        return false;
    }
};

TEST_F(FusedTest, EveryShapeGivesWhatItsInstructionsGive) {
    const int rm = Room("rm");
    const int o = Object("obj");
    Place(rm, o, 100001, 5, 6);
    // Operands: reals a, b, z (zero), texts s and t, and the result local r.
    const std::string set = R"(
        push.d 7
        pop.v.d local.a
        push.d -3
        pop.v.d local.b
        push.d 0
        pop.v.d local.z
        push.s "t"
        conv.s.v
        pop.v.v local.s
        push.s "ab"
        conv.s.v
        pop.v.v local.t
        push.d 0
        pop.v.d local.r
        push.d 2.5
        pop.v.d self.u
    )";
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        // Operations on two variable items that are not locals, and a variable with a
        // double, each through its operation's own handler.
        {"items_add", "push.d 7\nconv.d.v\npush.d -3\nconv.d.v\nadd.v.v\n"},
        {"items_sub", "push.d 7\nconv.d.v\npush.d -3\nconv.d.v\nsub.v.v\n"},
        {"items_mul", "push.d 7\nconv.d.v\npush.d -3\nconv.d.v\nmul.v.v\n"},
        {"items_div", "push.d 7\nconv.d.v\npush.d -3\nconv.d.v\ndiv.v.v\n"},
        {"items_mod", "push.d -7\nconv.d.v\npush.d 3\nconv.d.v\nmod.v.v\n"},
        {"item_double", "push.d 7\npush.d -3\nconv.d.v\nsub.v.d\n"},
        {"items_zero_divisor", "push.d 7\nconv.d.v\npush.d 0\nconv.d.v\ndiv.v.v\n"},
        {"items_zero_remainder", "push.d 7\nconv.d.v\npush.d 0\nconv.d.v\nmod.v.v\n"},
        {"items_text", "push.s \"x\"\nconv.s.v\npush.d 1\nconv.d.v\nsub.v.v\n"},
        {"items_two_doubles", "push.d 7\npush.d 2\nmod.d.d\n"},
        // Appending to a local's text: a constant, another local, a local to itself
        // (not fused), and a local holding a real (the error the add gives).
        {"append_constant", "push.v local.t\npush.s \"cd\"\nadd.s.v\npop.v.v local.t\npush.v local.t\n"},
        {"append_local", "push.v local.t\npush.v local.s\nadd.v.v\npop.v.v local.t\npush.v local.t\n"},
        {"append_itself", "push.v local.t\npush.v local.t\nadd.v.v\npop.v.v local.t\npush.v local.t\n"},
        {"append_empty", "push.v local.t\npush.s \"\"\nadd.s.v\npop.v.v local.t\npush.v local.t\n"},
        {"append_to_real", "push.v local.a\npush.s \"cd\"\nadd.s.v\npop.v.v local.a\npush.v local.a\n"},
        {"append_real_to_text", "push.v local.t\npush.v local.a\nadd.v.v\npop.v.v local.t\npush.v local.t\n"},
        {"add_local_reals", "push.v local.a\npush.v local.b\nadd.v.v\npop.v.v local.a\npush.v local.a\n"},
        // After a read past an array's end, which leaves the index error flag set (no
        // read after the store, which would clear it again).
        {"append_after_bad_read",
         "push.d 1\npush.i 0\npop.v.d local.arr[]\npush.i 9\npush.v local.arr[]\npopz.v\n"
         "push.v local.t\npush.s \"cd\"\nadd.s.v\npop.v.v local.t\n"},
        {"append_never_set", "push.v local.q\npush.s \"cd\"\nadd.s.v\npop.v.v local.q\npush.v local.q\n"},
        // Appending many times keeps the text whole as it grows.
        {"append_loop",
         "push.d 0\npop.v.d local.i\nloop:\npush.v local.i\npush.d 500\nslt.d.v\nbf done\n"
         "push.v local.t\npush.s \"0123456789\"\nadd.s.v\npop.v.v local.t\npush.v local.t\n"
         "push.v local.s\nadd.v.v\npop.v.v local.t\npush.v local.i\npush.d 1\nadd.d.v\n"
         "pop.v.v local.i\nb loop\ndone:\npush.v local.t\n"},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        names.push_back(c.name);
        Unit(c.name, set + c.text);
    }
    // An argument with a constant, through every operation, a real and a text passed.
    const char* ops[] = {"add", "sub", "mul", "div", "mod"};
    for (const char* op : ops) {
        Script(std::string("arg_") + op, std::string("push.v self.argument0\npush.d -3\n") + op + ".d.v\nret.v\n");
        for (const char* passed : {"push.d 7\nconv.d.v\n", "push.s \"x\"\nconv.s.v\n"}) {
            names.push_back(std::string("arg_") + op + (passed[5] == 'd' ? "_real" : "_text"));
            Unit(names.back(), std::string(passed) + "call.i scr_arg_" + op + " 1\n");
        }
    }
    // Branches on every comparison below, at and above equality: an argument against a
    // constant, and two variable items.
    const char* compares[] = {"slt", "sle", "seq", "sne", "sge", "sgt"};
    for (const char* cmp : compares) {
        Script(std::string("branch_") + cmp, std::string("push.v self.argument0\npush.d 3\n") + cmp +
                                                 ".d.v\nbf no\npush.d 1\nret.v\nno:\npush.d 0\nret.v\n");
        for (int left : {2, 3, 4}) {
            names.push_back(std::string("branch_") + cmp + "_" + std::to_string(left));
            Unit(names.back(), "push.d " + std::to_string(left) + "\nconv.d.v\ncall.i scr_branch_" + cmp + " 1\n");
            names.push_back(std::string("compare_") + cmp + "_" + std::to_string(left));
            Unit(names.back(), "push.d " + std::to_string(left) + "\nconv.d.v\npush.d 3\nconv.d.v\n" + cmp + ".v.v\n");
        }
        names.push_back(std::string("branch_") + cmp + "_text");
        Unit(names.back(), "push.s \"3\"\nconv.s.v\ncall.i scr_branch_" + std::string(cmp) + " 1\n");
    }
    Load();
    Start();
    CInstance* inst = Game().world->ActiveHead();
    ASSERT_NE(inst, nullptr);
    for (int h : std::initializer_list<int>{hArgOpK, hArgOpK + 4, hArgCmpKBranch, hArgCmpKBranch + 5, hRealOp,
                                            hRealOp + 4, hRealCmp, hRealCmp + 5, hLocalAppendK, hLocalAppendLocal})
        EXPECT_TRUE(Uses(h)) << "handler " << h;  // the shapes above take these handlers
    Game().error.silent = true;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Outcome a = RunUnit(name, inst, false);
        const Outcome b = RunUnit(name, inst, true);
        ExpectSame(a, b);
    }
    Game().error.silent = false;
    // The appends give the texts themselves, not only the same as the instructions.
    EXPECT_STREQ(RunUnit("append_constant", inst, false).value.Text(), "abcd");
    EXPECT_STREQ(RunUnit("append_itself", inst, false).value.Text(), "abab");
    const Outcome loop = RunUnit("append_loop", inst, false);
    ASSERT_EQ(std::strlen(loop.value.Text()), 2 + 500 * 11u);
    EXPECT_EQ(std::string(loop.value.Text()).substr(2 + 499 * 11), "0123456789t");
}

}  // namespace
