// The controller object: construction, the channel, the two ISP entry points
// with the zoom/focus lock and the busy bits, the video notification, the
// accessors, the thread body holder and the flag word under contention.
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "controller/ISensorController.h"
#include "controller/SensorFlags.h"
#include "diag/KyRuntimeError.h"
#include "hostsim.h"
#include "ispsim.h"
#include "platform/GThread.h"
#include "platform/SafePointer.h"
#include "platform/function.h"
#include "platform/ia_ioctrl.h"
#include "storage/SensorFile.h"
#include "support/ControllerAccess.h"
#include "support/DeviceFs.h"
#include "support/RecordingVideoModule.h"

namespace {

// Runs ISensorController objects against a simulated ISP and a recording video module. A test
// seeds ispsim with values or failures, calls an entry point, then reads ispsim::callLog() or the
// module's log to see what got through. Flags and fields are reached through the access typedef,
// so a state can be put in place without starting the controller. Camera ids count from one and
// ISP channels from zero, so id 3 appears as channel 2. The ISP log grows until clearLog(), so
// loops clear it before counting. The last two tests leave the controller out and work a bare
// SensorFlags from several threads.
typedef SensorControllerTestAccess A;

const char kMachineInfo[] = "/mnt/mtd/code/factory_setting/machineinfo.ini";

class ControllerObject : public DeviceFsTest {};

TEST_F(ControllerObject, ConstructionSetsEveryField) {
    ISensorController c;
    EXPECT_EQ(1, A::cameraId(c));
    EXPECT_EQ(1, A::paramMode(c).load());
    EXPECT_EQ(-1, A::lastScheme(c).load());
    EXPECT_EQ(-1, A::curScheme(c).load());
    EXPECT_EQ(nullptr, A::cache(c));
    EXPECT_EQ(nullptr, A::keyValTmp(c));
    EXPECT_EQ(nullptr, A::fctKeyVal(c));
    EXPECT_EQ(nullptr, A::lprKeyVal(c));
    EXPECT_EQ(nullptr, A::keyCmdMap(c));
    EXPECT_EQ(0u, A::keyValSum(c));
    EXPECT_EQ(8u, A::version(c));
    EXPECT_EQ(nullptr, A::video(c));
    // Before start-up this is the row count of the first table allocation. Building the table
    // lowers it to the 138 rows filled in.
    EXPECT_EQ(150u, A::keyCmdNum(c));
    EXPECT_EQ(255, A::lastSchedule(c));
    EXPECT_FALSE(A::lprDevice(c));
    EXPECT_TRUE(A::showWdr(c).load());
    EXPECT_FALSE(A::scheduleSwitch(c).load());
    EXPECT_FALSE(A::dnSwitch(c).load());
    EXPECT_EQ(0u, A::flags(c).word());
    EXPECT_FALSE(A::zoomFocus(c).getLockZoomFocusEnable());
    EXPECT_EQ(0, A::machineInfo(c).getDeviceType());   // no machine information file
    ASSERT_NE(nullptr, A::thread(c));
    EXPECT_EQ("SensorThread", A::thread(c)->getName());
    EXPECT_FALSE(A::thread(c)->isRunning());
    // Construction alone sends nothing to the ISP.
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(ControllerObject, StatusAndTypeBeforeStartUp) {
    ISensorController c;
    EXPECT_EQ(0, c.getSensorStatus());
    EXPECT_EQ(0, c.getSensorType());
    // Only the initialized bit makes the status 1; a controller that is still initializing reports
    // 0, the same as one never started.
    A::flags(c).set(SensorFlags::initializing_flag);
    EXPECT_EQ(0, c.getSensorStatus());
    A::flags(c).clear(SensorFlags::initializing_flag);
    A::flags(c).set(SensorFlags::initialized_flag);
    EXPECT_EQ(1, c.getSensorStatus());
    A::flags(c).clearAll();
    EXPECT_EQ(0, c.getSensorStatus());
    // Passes as long as the call returns while the cache, the key table and the video module are
    // all null.
    c.printDebugMsg();
}

TEST_F(ControllerObject, DoIaCmdAddressesChannelMinusOneAndReturnsTheStatus) {
    ISensorController c;
    c.setChannelID(3);
    EXPECT_EQ(3, A::cameraId(c));
    int value = 50;
    EXPECT_EQ(0, c.doIaCmd(34, IA_CMD_OPT_SET, &value));
    int32_t stored = 0;
    // Camera 3 is stored under ISP channel 2.
    ASSERT_TRUE(ispsim::getValue(2, 34, stored));
    EXPECT_EQ(50, stored);

    ispsim::setValue(2, 35, 77);
    value = 0;
    EXPECT_EQ(0, c.doIaCmd(35, IA_CMD_OPT_GET, &value));
    EXPECT_EQ(77, value);

    // The ISP's own status comes back unchanged, whether it is an armed failure or the answer to a
    // null value pointer.
    ispsim::failCommand(36, -5);
    EXPECT_EQ(-5, c.doIaCmd(36, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(ispsim::STATUS_NULL_DATA, c.doIaCmd(37, IA_CMD_OPT_GET, NULL));

    // All four calls are logged, also the refused one and the one with the null pointer: the
    // controller forwards them and leaves the judgement to the ISP.
    std::vector<ispsim::Call> log = ispsim::callLog();
    ASSERT_EQ(4u, log.size());
    for (const ispsim::Call& call : log) EXPECT_EQ(2, call.channel);
    EXPECT_EQ(IA_CMD_OPT_GET, log[1].opt);
}

TEST_F(ControllerObject, DoIaCmdTracesBeginAndEndAtDebugLevel) {
    ISensorController c;
    // A new controller has camera id 1, hence channel 0 here, while the trace below prints the id
    // and not the channel.
    ispsim::setValue(0, 35, 9);
    testfs::setDebugSwitch("6\n");
    int value = 4;
    std::string out = testfs::captureStdout([&] { c.doIaCmd(35, IA_CMD_OPT_GET, &value); });
    // The begin line shows the value as passed in (4) and the end line the value after the read
    // (9), so the end trace has to come after the ISP call.
    EXPECT_NE(std::string::npos,
              out.find("====================== cmd:35 dir:1 val:4 ======m_nCameraID=(1)===============begin\n"));
    EXPECT_NE(std::string::npos, out.find("====================== cmd:35 dir:1 val:9 =====================end\n"));
    // With the switch at 1 the same command prints nothing at all.
    testfs::setDebugSwitch("1\n");
    EXPECT_EQ("", testfs::captureStdout([&] { c.doIaCmd(35, IA_CMD_OPT_GET, &value); }));
}

// The lock suppresses 1536..1616 for every option; the data stays as it was.
TEST_F(ControllerObject, ZoomFocusLockBoundaries) {
    // 1535 and 1617 lie just outside the suppressed range, 1536 and 1616 are its two ends, and
    // 1600 stands for the inside.
    struct Case {
        u32 cmd;
        bool suppressed;
    } cases[] = {{1535, false}, {1536, true}, {1616, true}, {1617, false}, {1600, true}};
    const int options[] = {IA_CMD_OPT_SET, IA_CMD_OPT_GET};
    for (bool lock : {false, true}) {
        ISensorController c;
        SensorZoomFocusParam param;
        param.setLockZoomFocusEnable(lock);
        EXPECT_EQ(0, c.setSensorZoomFocusParam(param));
        for (const Case& k : cases) {
            for (int opt : options) {
                SCOPED_TRACE(testing::Message() << "lock " << lock << " cmd " << k.cmd << " opt " << opt);
                ispsim::clearLog();
                // Seeding 11 in the ISP and 22 in the caller's variable shows whether a get
                // arrived. A get that was suppressed would otherwise look like a successful one,
                // since both return 0.
                ispsim::setValue(0, k.cmd, 11);
                ispsim::failCommand(k.cmd, -2, IA_CMD_OPT_SET);   // a set that arrives fails
                int value = 22;
                int status = c.doIaCmd(k.cmd, opt, &value);
                // For command 1536 with the lock on, a set returns 0 instead of -2, a get leaves
                // 22, and the log stays empty. With the lock off the set returns -2, the get
                // delivers 11, and one call is logged.
                bool reached = !(lock && k.suppressed);
                EXPECT_EQ(reached ? 1u : 0u, ispsim::callLog().size());
                EXPECT_EQ(reached && opt == IA_CMD_OPT_SET ? -2 : 0, status);
                EXPECT_EQ(reached && opt == IA_CMD_OPT_GET ? 11 : 22, value);
            }
        }
    }
}

TEST_F(ControllerObject, ZoomFocusParamIsCopiedBothWays) {
    ISensorController c;
    SensorZoomFocusParam in;
    in.setLockZoomFocusEnable(true);
    EXPECT_EQ(0, c.setSensorZoomFocusParam(in));
    in.setLockZoomFocusEnable(false);   // the controller holds its own copy
    SensorZoomFocusParam out;
    EXPECT_EQ(0, c.getSensorZoomFocusParam(out));
    EXPECT_TRUE(out.getLockZoomFocusEnable());
    int value = 1;
    // 1539 lies in the locked range, so success with an empty log proves that the lock given first
    // is still in force.
    EXPECT_EQ(0, c.doIaCmd(1539, IA_CMD_OPT_SET, &value));
    EXPECT_TRUE(ispsim::callLog().empty());
}

// A host thread changes the zoom/focus lock while another thread (as the
// sensor thread's switches do) sends zoom and focus commands: the lock is
// read and written without a data race (the ThreadSanitizer build checks it),
// and each command sees the lock either on or off.
TEST_F(ControllerObject, ZoomFocusLockChangesWhileAnotherThreadSendsCommands) {
    ISensorController c;
    const int kRounds = 2000;
    std::atomic<bool> done(false);
    std::atomic<int> sent(0);
    std::thread sender([&] {
        // The sender has no end of its own; it runs until done is set, which therefore has to
        // happen before the join.
        while (!done) {
            int value = 1;
            EXPECT_EQ(0, c.doIaCmd(1536, IA_CMD_OPT_SET, &value));
            ++sent;
        }
    });
    SensorZoomFocusParam param;
    // Runs at least 2000 rounds and goes on until the sender has finished one command. Without the
    // second condition the loop could end before the other thread was ever scheduled, and nothing
    // would have overlapped.
    for (int i = 0; i < kRounds || sent.load() == 0; ++i) {
        param.setLockZoomFocusEnable(i % 2 == 0);
        EXPECT_EQ(0, c.setSensorZoomFocusParam(param));
    }
    done = true;
    sender.join();
    // A suppressed command counts as sent but leaves no log entry, so the log can be shorter than
    // the count but not longer.
    EXPECT_GE(static_cast<size_t>(sent.load()), ispsim::callLog().size());

    // The loop may stop on either lock state; after exactly 2000 rounds the last i is 1999, which
    // leaves the lock off. Setting it here gives the final check a known state.
    param.setLockZoomFocusEnable(true);
    c.setSensorZoomFocusParam(param);
    ispsim::clearLog();
    int value = 1;
    EXPECT_EQ(0, c.doIaCmd(1536, IA_CMD_OPT_SET, &value));
    EXPECT_TRUE(ispsim::callLog().empty());
}

// Regression: the settings object was copied without synchronisation while
// another thread (the video module's callback, called from a switch of the
// sensor thread) copied it out: a data race that the ThreadSanitizer build
// reports. Two host threads set opposite settings meanwhile; once they are
// done, the settings read back and the lock doIaCmd applies agree.
TEST_F(ControllerObject, ZoomFocusSettingsAreCopiedWhileOtherThreadsReadAndSetThem) {
    ISensorController c;
    const int kRounds = 2000;
    std::atomic<bool> done(false);
    std::atomic<int> reads(0);
    std::thread reader([&] {
        while (!done) {
            SensorZoomFocusParam out;
            EXPECT_EQ(0, c.getSensorZoomFocusParam(out));
            ++reads;
        }
    });
    std::vector<std::thread> setters;
    for (bool lock : {false, true}) {
        setters.push_back(std::thread([&c, lock, kRounds] {
            SensorZoomFocusParam in;
            in.setLockZoomFocusEnable(lock);
            for (int i = 0; i < kRounds; ++i) EXPECT_EQ(0, c.setSensorZoomFocusParam(in));
        }));
    }
    for (std::thread& t : setters) t.join();
    while (reads.load() == 0) std::this_thread::yield();
    done = true;
    reader.join();

    SensorZoomFocusParam out;
    c.getSensorZoomFocusParam(out);
    ispsim::clearLog();
    int value = 1;
    EXPECT_EQ(0, c.doIaCmd(1536, IA_CMD_OPT_SET, &value));
    EXPECT_EQ(out.getLockZoomFocusEnable() ? 0u : 1u, ispsim::callLog().size());
}

TEST_F(ControllerObject, UserCommandsAreIgnoredWhileAWholeSchemeIsApplied) {
    // Each of the four flags initializing, resetting, reloading and switching blocks a user
    // command by itself. Initialized and uninitializing do not block, and initialized does not
    // lift the block of switching.
    struct Case {
        u32 flags;
        bool forwarded;
    } cases[] = {
        {0, true},
        {SensorFlags::initialized_flag, true},
        {SensorFlags::uninitializing_flag, true},
        {SensorFlags::initializing_flag, false},
        {SensorFlags::resetting_flag, false},
        {SensorFlags::reloading_flag, false},
        {SensorFlags::switching_flag, false},
        {SensorFlags::initialized_flag | SensorFlags::switching_flag, false},
    };
    // The "ignored" text is looked for in the output, so the debug level has to be on.
    testfs::setDebugSwitch("6\n");
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << k.flags);
        ISensorController c;
        A::flags(c).set(k.flags);
        ispsim::clearLog();
        // The armed failure separates the two outcomes: a forwarded command returns -4, an ignored
        // one returns 0 as if it had worked.
        ispsim::failCommand(1539, -4);
        int value = 1;
        int status = 0;
        std::string out = testfs::captureStdout([&] { status = c.doIaCmd_User(1539, IA_CMD_OPT_SET, &value); });
        EXPECT_EQ(k.forwarded ? 1u : 0u, ispsim::callLog().size());
        EXPECT_EQ(k.forwarded ? -4 : 0, status);
        EXPECT_EQ(k.forwarded, out.find("ignored auto focus once !!!\n") == std::string::npos) << out;
        // The entry point reads the flag word and must leave it as it was.
        EXPECT_EQ(k.flags, A::flags(c).word());
    }
}

TEST_F(ControllerObject, NotifyToVideo) {
    ISensorController c;
    EXPECT_EQ(0, c.notifyToVideo(2384, 1));   // no module: success, nothing sent

    RecordingVideoModule video;
    // The module answers 7 for key 2385 only; key 2384 gets 0.
    video.answers[2385] = 7;
    c.setChannelID(3);
    c.setVideoStreamModule(&video);
    EXPECT_EQ(0, c.notifyToVideo(2384, 1));
    EXPECT_EQ(7, c.notifyToVideo(2385, -2));
    // The video module is given the camera id as it is (3), not the zero-based channel the ISP
    // gets.
    std::vector<RecordingVideoModule::Notification> expected = {{3, 2384, 1}, {3, 2385, -2}};
    EXPECT_EQ(expected, video.log());
    EXPECT_TRUE(ispsim::callLog().empty());
}

TEST_F(ControllerObject, DualSensorThermalDeviceDrivesChannelTwo) {
    // The file has to exist before the controller is constructed, because the device type is
    // already expected right after construction.
    testfs::writeFile(kMachineInfo, "[machine]\ndeviceType=13\n");
    struct Case {
        int id;
    } cases[] = {{1}, {2}, {5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        ISensorController c;
        EXPECT_EQ(13, A::machineInfo(c).getDeviceType());
        RecordingVideoModule video;
        c.setVideoStreamModule(&video);
        c.setChannelID(k.id);
        // With device type 13 the given id is ignored: 1, 2 and 5 all end up as camera 2.
        EXPECT_EQ(2, A::cameraId(c));

        ispsim::clearLog();
        int value = 5;
        EXPECT_EQ(0, c.doIaCmd(34, IA_CMD_OPT_SET, &value));
        std::vector<ispsim::Call> log = ispsim::callLog();
        ASSERT_EQ(1u, log.size());
        // The ISP rule still holds here: camera 2 minus one is channel 1.
        EXPECT_EQ(1, log[0].channel);

        EXPECT_EQ(0, c.notifyToVideo(2384, 1));
        // For this device the video module hears channel 1 although the camera id is 2; with other
        // types it hears the id itself.
        std::vector<RecordingVideoModule::Notification> expected = {{1, 2384, 1}};
        EXPECT_EQ(expected, video.log());
    }
}

TEST_F(ControllerObject, OtherDeviceTypesKeepTheGivenChannel) {
    testfs::writeFile(kMachineInfo, "[machine]\ndeviceType=14\n");
    ISensorController c;
    EXPECT_EQ(14, A::machineInfo(c).getDeviceType());
    RecordingVideoModule video;
    c.setVideoStreamModule(&video);
    c.setChannelID(1);
    EXPECT_EQ(1, A::cameraId(c));
    c.notifyToVideo(10, 2);
    // With type 14 camera 1 stays camera 1, and the video module is given that same number.
    std::vector<RecordingVideoModule::Notification> expected = {{1, 10, 2}};
    EXPECT_EQ(expected, video.log());
}

TEST_F(ControllerObject, UnreadableMachineInformationIsNotDetected) {
    testfs::writeFile(kMachineInfo, "[machine]\ndeviceType=thirteen\n");
    ISensorController c;
    // A value that is no number gives type 0, just as a missing file does, so the channel set
    // below is kept.
    EXPECT_EQ(0, A::machineInfo(c).getDeviceType());
    c.setChannelID(1);
    EXPECT_EQ(1, A::cameraId(c));
}

TEST_F(ControllerObject, DisplayFlagAccessors) {
    ISensorController a, b;
    bool show = false;
    // The return value only reports success; the flag itself comes back through the reference.
    EXPECT_TRUE(a.getShowWDRFalg(show));
    EXPECT_TRUE(show);
    a.setShowWDRFalg(false);
    EXPECT_TRUE(a.getShowWDRFalg(show));
    EXPECT_FALSE(show);
    // The WDR flag belongs to one controller: switching it off in a leaves b at its initial true.
    EXPECT_TRUE(b.getShowWDRFalg(show));
    EXPECT_TRUE(show);

    // The beaway flag is shared by every controller of the process.
    EXPECT_TRUE(b.getShowBeawayFalg(show));
    EXPECT_TRUE(show);
    a.setShowBeawayFalg(false);
    EXPECT_TRUE(b.getShowBeawayFalg(show));
    EXPECT_FALSE(show);
    EXPECT_FALSE(g_bShoWBeawayFalg);
    // Also puts the process-wide flag back to true, since it outlives both controllers and later
    // tests in this process would see it.
    b.setShowBeawayFalg(true);
    EXPECT_TRUE(a.getShowBeawayFalg(show));
    EXPECT_TRUE(show);
}

// The thread body holder: a copyable callable that calls the member on its
// object; made from no object it reports and throws.
struct Counter {
    int calls = 0;
    int step() { return ++calls; }
};

TEST_F(ControllerObject, ThreadBodyHolderCallsTheMemberOnItsObject) {
    Counter counter;
    function<int> body(&counter, &Counter::step);
    // The copy refers to the same Counter, so the two calls give 1 and 2 instead of 1 twice.
    function<int> copy = body;
    EXPECT_EQ(1, body());
    EXPECT_EQ(2, copy());
    EXPECT_EQ(2, counter.calls);
    // A holder can also be made from a plain function, with no object.
    function<int> empty(&GThread::emptyFun);
    EXPECT_EQ(GThread::emptyFun(), empty());
}

TEST_F(ControllerObject, ThreadBodyHolderFromNoObjectThrows) {
    Counter* none = nullptr;
    std::string what;
    std::string out = testfs::captureStdout([&] {
        try {
            // The throw comes from making the holder, not from calling it, so a bad body never
            // reaches a thread.
            function<int> body(none, &Counter::step);
        } catch (const KyRuntimeError& e) {
            what = e.what();
        }
    });
    ASSERT_EQ(0u, what.find("SafePointer Report:")) << what;
    // Equal positions mean that the message ends with this phrase. The middle part is left
    // unchecked here.
    EXPECT_EQ(what.size() - std::string(" Construct from NULL <T>pointer").size(),
              what.rfind(" Construct from NULL <T>pointer"));
    // The report is printed once, with a newline, besides being thrown.
    EXPECT_EQ(what + "\n", out);
}

// A framework that cannot hold the sensor thread's body fails the
// constructor with the holder's report; the next controller is whole again.
TEST_F(ControllerObject, ConstructorThrowsWhenTheThreadBodyCannotBeHeld) {
    // Arms a single failure: the controller built in the try block uses it up, and the one after
    // it constructs normally.
    hostsim::failNextThreadBody();
    std::string what;
    std::string out = testfs::captureStdout([&] {
        try {
            ISensorController controller;
        } catch (const std::exception& e) {
            what = e.what();
        }
    });
    EXPECT_EQ(0u, what.find("SafePointer Report:")) << what;
    EXPECT_NE(std::string::npos, what.find(" Already destructed 1")) << what;
    EXPECT_EQ(what + "\n", out);
    ISensorController controller;
    EXPECT_EQ(0, controller.getSensorStatus());
}

TEST_F(ControllerObject, NullOriginalPointerIsReported) {
    std::string what;
    std::string out = testfs::captureStdout([&] {
        try {
            SafePointer<Counter> pointer(nullptr);
        } catch (const KyRuntimeError& e) {
            what = e.what();
        }
    });
    // The type name is taken from typeid because its spelling depends on the compiler.
    EXPECT_EQ(std::string("SafePointer Report:") + typeid(Counter).name() + " Construct from NULL original pointer",
              what);
    EXPECT_EQ(what + "\n", out);
}

// Host threads and the sensor thread change the flag word at once: no
// update may be lost, and a busy bit is claimed by one thread at a time.
TEST(SensorFlagsConcurrency, DistinctBitsAreNeverLost) {
    SensorFlags flags;
    const u32 bits[] = {SensorFlags::initializing_flag, SensorFlags::uninitializing_flag,
                        SensorFlags::initialized_flag,  SensorFlags::resetting_flag,
                        SensorFlags::reloading_flag,    SensorFlags::switching_flag};
    std::atomic<int> lost(0);
    std::vector<std::thread> workers;
    for (u32 bit : bits) {
        workers.push_back(std::thread([&flags, &lost, bit] {
            for (int i = 0; i < 20000; ++i) {
                flags.set(bit);
                // Each thread owns one bit, so a wrong reading can only come from another thread
                // writing back an old copy of the whole word.
                if (!flags.test(bit)) ++lost;
                flags.clear(bit);
                if (flags.test(bit)) ++lost;
            }
            // Leaves the bit set, so the six threads together must end at 0x3f.
            flags.set(bit);
        }));
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(0, lost.load());
    EXPECT_EQ(0x3fu, flags.word());
    flags.clearAll();
    EXPECT_EQ(0u, flags.word());
}

TEST(SensorFlagsConcurrency, TryClaimIsExclusive) {
    SensorFlags flags;
    // Initialized is not a busy bit: it must neither block a claim nor be disturbed by one.
    flags.set(SensorFlags::initialized_flag);
    // Switching is listed twice so that two threads also compete for the very same bit.
    const u32 busy[] = {SensorFlags::resetting_flag, SensorFlags::reloading_flag,
                        SensorFlags::switching_flag, SensorFlags::switching_flag};
    std::atomic<int> holders(0), overlaps(0), claims(0);
    std::vector<std::thread> workers;
    for (u32 bit : busy) {
        workers.push_back(std::thread([&, bit] {
            for (int i = 0; i < 20000; ++i) {
                if (!flags.tryClaim(bit)) continue;
                // fetch_add returns the count before the addition, so anything but 0 means another
                // thread was inside at that moment.
                if (holders.fetch_add(1) != 0) ++overlaps;
                // While the claim is held, the busy part of the word must be this thread's bit and
                // nothing else.
                if ((flags.word() & SensorFlags::busy_mask) != bit) ++overlaps;
                ++claims;
                // The count has to drop before the bit is cleared. In the other order a new owner
                // could claim the bit, still find the count at 1 and report an overlap that never
                // happened.
                holders.fetch_sub(1);
                flags.clear(bit);
            }
        }));
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(0, overlaps.load());
    // Without at least one successful claim the overlap check would pass having tested nothing.
    EXPECT_GT(claims.load(), 0);
    EXPECT_EQ(static_cast<u32>(SensorFlags::initialized_flag), flags.word());

    // A claim fails while any busy bit is set and changes nothing.
    flags.set(SensorFlags::reloading_flag);
    EXPECT_FALSE(flags.tryClaim(SensorFlags::switching_flag));
    EXPECT_EQ(static_cast<u32>(SensorFlags::initialized_flag | SensorFlags::reloading_flag), flags.word());
    flags.clear(SensorFlags::reloading_flag);
    EXPECT_TRUE(flags.tryClaim(SensorFlags::switching_flag));
    EXPECT_TRUE(flags.test(SensorFlags::switching_flag));
}

}  // namespace
