package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.params.provider.Arguments.arguments;

import com.zoven.standin.Bus;
import com.zoven.standin.Reports;
import com.zoven.tincta.Tincta.ColorMeasurementRate;
import com.zoven.tincta.Tincta.ColorResolution;
import com.zoven.tincta.Tincta.GainFactor;
import com.zoven.tincta.Tincta.LEDCurrent;
import com.zoven.tincta.Tincta.LEDPulseFrequency;
import com.zoven.tincta.Tincta.ProximityMeasurementRate;
import com.zoven.tincta.Tincta.ProximityResolution;
import com.zoven.tincta.Tincta.RawColor;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.function.Consumer;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

// The background reader against the chip model. Nothing waits a fixed time:
// each test waits for the reader's polls or sleeps (the timeout is only a cap).
class ReaderTest extends SensorTestBase {
  static final Duration kCap = Duration.ofSeconds(60);
  static final long kMs = 1_000_000L;

  // The reader's time, moved by hand, so that polls fall due exactly when a
  // test says. Only the reader's thread sleeps on it; the test sees when it
  // sleeps and until when.
  static final class ManualTime implements TinctaReader.TimeSource {
    private long m_now;
    private long m_sleeps;  // sleeps begun
    private boolean m_asleep;
    private long m_deadline;  // of the sleep in progress
    private Object m_lock;  // the one the sleeper waits on

    @Override
    public synchronized long nanoTime() {
      return m_now;
    }

    @Override
    public void await(Object lock, long nanos) throws InterruptedException {
      final long deadline;
      synchronized (this) {
        deadline = m_now > Long.MAX_VALUE - nanos ? Long.MAX_VALUE : m_now + nanos;
        m_sleeps++;
        m_asleep = true;
        m_deadline = deadline;
        m_lock = lock;
        notifyAll();
      }
      // Time moved before this is seen here; time moved later notifies lock,
      // which this thread holds until it waits.
      try {
        if (nanoTime() < deadline) {
          lock.wait();
        }
      } finally {
        synchronized (this) {
          m_asleep = false;
          notifyAll();
        }
      }
    }

    /** Move time forward and wake the sleeper to look at it. */
    void advance(long nanos) {
      final Object lock;
      synchronized (this) {
        m_now += nanos;
        lock = m_lock;
      }
      if (lock != null) {
        synchronized (lock) {
          lock.notifyAll();
        }
      }
    }

    /**
     * Wait until the reader sleeps in a sleep begun after the first after;
     * that sleep's number. Only a reader that never sleeps runs into the cap.
     */
    synchronized long awaitAsleep(long after) {
      final long end = System.nanoTime() + kCap.toNanos();
      while (!(m_asleep && m_sleeps > after)) {
        final long left = end - System.nanoTime();
        assertTrue(left > 0, "the reader never went to sleep");
        try {
          wait(left / kMs + 1);
        } catch (InterruptedException e) {
          throw new AssertionError(e);
        }
      }
      return m_sleeps;
    }

    synchronized long deadline() {
      return m_deadline;
    }
  }

  TinctaReader reader;
  ManualTime time;
  long sleep;  // the number of the reader's latest sleep

  // A reader on manual time from 0; returns once it has made its first poll
  // and gone to sleep.
  TinctaReader manualReader(Tincta sensor) {
    time = new ManualTime();
    reader = new TinctaReader(sensor, time);
    sleep = time.awaitAsleep(0);
    return reader;
  }

  // Once the reader has dealt with what it was just asked, or with time
  // moved, and sleeps again.
  TinctaReader.Reading settle() {
    sleep = time.awaitAsleep(sleep);
    return reader.getReading();
  }

  // Move time to when the reader's sleep ends: it polls and sleeps again.
  TinctaReader.Reading step() {
    assertTrue(time.deadline() != Long.MAX_VALUE, "the reader sleeps for good");
    time.advance(Math.max(time.deadline() - time.nanoTime(), 0));
    return settle();
  }

  @AfterEach
  void closeReader() {
    if (reader != null) {
      reader.close();
    }
  }

  // A reader polling as fast as it may.
  TinctaReader fastReader(Tincta sensor) {
    reader = new TinctaReader(sensor);
    reader.setPeriod(TinctaReader.kMinimumPeriod);
    return reader;
  }

  // Wait for n polls after the ones already made.
  void awaitPolls(int n) {
    long polls = reader.getReading().polls;
    assertTrue(reader.waitForPolls(polls + n, kCap), "the reader polls");
  }

  // The chip behind a gate: the first freeReads reads pass, every later one
  // counts down entered and waits until release, so that a test sees exactly
  // the traffic it allows however late it looks.
  Bus.Device gatedChip(int freeReads, CountDownLatch entered, CountDownLatch release) {
    AtomicInteger reads = new AtomicInteger();
    return new Bus.Device() {
      @Override
      public boolean read(int registerAddress, int count, byte[] data) {
        if (reads.incrementAndGet() > freeReads) {
          entered.countDown();
          try {
            release.await();
          } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
          }
        }
        return chip.read(registerAddress, count, data);
      }

      @Override
      public boolean write(int registerAddress, int data) {
        return chip.write(registerAddress, data);
      }
    };
  }

  @Test
  void onePollIsOneTransactionAndItsReadingIsNewOnce() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(6000, 3000, 1000, 500);
    chip.setProximity(99);
    CountDownLatch release = new CountDownLatch(1);
    Bus.attach(kPort.value, Tincta.kAddress, gatedChip(1, new CountDownLatch(1), release));
    try {
      reader = new TinctaReader(sensor);
      assertTrue(reader.waitForPolls(1, kCap));

      TinctaReader.Reading reading = reader.getReading();
      assertTrue(reading.hasMeasurement());
      assertTrue(reading.isNew);
      assertTrue(reading.connected);
      assertEquals(1, reading.sequence);
      assertEquals(new RawColor(6000, 3000, 1000, 500), reading.raw);
      assertEquals(99, reading.proximity);
      assertEquals(Tincta.toColor(reading.raw), reading.color);
      assertFalse(reader.getReading().isNew, "seen once");
      assertEquals(List.of("read 07 15: 09 63 00 f4 01 00 b8 0b 00 e8 03 00 70 17 00"),
          chip.transferLines(), "status, proximity and colour in one read");

      // Robot code never touches the bus.
      for (int i = 0; i < 1000; i++) {
        reader.getReading();
        reader.isConnected();
      }
      assertEquals(1, chip.transfers().size());
    } finally {
      release.countDown();
    }
  }

  @Test
  void beforeTheFirstPollThereIsNoMeasurement() {
    chip.setAbsent(true);
    reader = new TinctaReader(open(kPort));
    TinctaReader.Reading reading = reader.getReading();
    assertFalse(reading.hasMeasurement());
    assertEquals(new RawColor(0, 0, 0, 0), reading.raw);
    assertEquals(0, reading.proximity);
    assertEquals(Duration.ofNanos(Long.MAX_VALUE), reading.age(), "never fresh, as in C++");
  }

  @Test
  void theLongestDurationsNeitherThrowNorOverflow() {
    reader = new TinctaReader(openConfigured());
    assertTrue(reader.waitForPolls(1, Duration.ofSeconds(Long.MAX_VALUE)), "waits as long as it takes");
    reader.setPeriod(Duration.ofSeconds(Long.MAX_VALUE));
    assertEquals(TinctaReader.kLongest, reader.getPeriod());
    final long polls = reader.getReading().polls;
    // The thread woke to the change and sleeps on: a period that never ends.
    assertFalse(reader.waitForPolls(polls + 1, Duration.ZERO));
  }

  @Test
  void pollsOncePerChipMeasurementHoweverTimeMoves() {
    manualReader(openConfigured());
    assertEquals(1, reader.getReading().polls, "the first poll comes at once");
    assertEquals(200 * kMs, time.deadline(), "19 bits integrate for 200 ms");

    // Short of the chip's period the reader wakes, looks, and sleeps on.
    time.advance(199 * kMs);
    assertEquals(1, settle().polls);
    assertEquals(200 * kMs, time.deadline());
    time.advance(kMs);
    assertEquals(2, settle().polls);
    assertEquals(400 * kMs, time.deadline());

    // Late by several periods: one poll, not one per period missed.
    time.advance(1000 * kMs);
    assertEquals(3, settle().polls);
    assertEquals(1400 * kMs, time.deadline());

    // 20 bits integrate for 400 ms: the period follows, from the change on.
    reader.configureColorSensor(ColorResolution.k20bit, ColorMeasurementRate.k100ms);
    settle();
    assertEquals(Duration.ofMillis(400), reader.getPeriod());
    assertEquals(1600 * kMs, time.deadline());
  }

  @Test
  void aReadingIsNewOnlyWhenTheChipHasMeasuredAgain() {
    manualReader(openConfigured());
    assertFalse(reader.getReading().hasMeasurement(), "start-up read the status: nothing ready");
    // Each row: what the chip measured before a poll, and what that poll publishes.
    final Object[][] rows = {
      // colour counts or null, proximity or -1, isNew, sequence, proximity seen
      {new RawColor(10, 20, 30, 40), 50L, true, 1L, 50L},
      {null, -1L, false, 1L, 50L},  // nothing measured since: nothing new
      {null, 60L, false, 1L, 60L},  // proximity alone updates only the proximity
      {new RawColor(5, 6, 7, 8), -1L, true, 2L, 60L},
      {new RawColor(1, 1, 1, 1), 70L, true, 3L, 70L},
    };
    for (Object[] row : rows) {
      if (row[0] != null) {
        RawColor c = (RawColor) row[0];
        chip.setRawCounts(c.red, c.green, c.blue, c.ir);
      }
      if ((long) row[1] >= 0) {
        chip.setProximity((long) row[1]);
      }
      TinctaReader.Reading r = step();
      assertEquals((boolean) row[2], r.isNew);
      assertEquals((long) row[3], r.sequence);
      assertEquals((long) row[4], r.proximity);
      if (row[0] != null) {
        assertEquals(row[0], r.raw);
        assertEquals(time.nanoTime(), r.measuredAtNanos);
        assertEquals(Duration.ofMillis(30), r.age(time.nanoTime() + 30 * kMs));
      }
    }
  }

  // Each setting holds back, for one chip period from its change, the
  // measurement it changes and only that one.
  static Stream<Arguments> holds() {
    return Stream.of(
        arguments("gain", (Consumer<TinctaReader>) r -> r.setGain(GainFactor.k9x), true, false),
        arguments("colour rate", (Consumer<TinctaReader>) r -> r.configureColorSensor(
            ColorResolution.k16bit, ColorMeasurementRate.k100ms), true, false),
        arguments("proximity rate", (Consumer<TinctaReader>) r -> r.configureProximitySensor(
            ProximityResolution.k9bit, ProximityMeasurementRate.k100ms), false, true),
        arguments("LED", (Consumer<TinctaReader>) r -> r.configureProximitySensorLED(
            LEDPulseFrequency.k90kHz, LEDCurrent.kPulse25mA, 32), false, true),
        arguments("pulses", (Consumer<TinctaReader>) r -> r.configureProximitySensorLED(
            LEDPulseFrequency.k60kHz, LEDCurrent.kPulse100mA, 7), false, true));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("holds")
  void afterASettingsChangeItsMeasurementIsHeldForOneChipPeriod(String name,
      Consumer<TinctaReader> change, boolean colourHeld, boolean proximityHeld) {
    Tincta sensor = openConfigured();
    chip.setRawCounts(9000, 3400, 2300, 1800);
    chip.setProximity(40);
    manualReader(sensor);
    assertEquals(1, reader.getReading().sequence);
    time.advance(50 * kMs);
    settle();
    change.accept(reader);
    settle();
    final long period = TinctaReader.periodFor(sensor.getSettings()).toNanos();
    assertEquals(50 * kMs + period, time.deadline(), "the chip's first measurement under it");
    // Polling every millisecond: data-ready bits within the period may be of
    // a measurement begun under the old settings.
    reader.setPeriod(TinctaReader.kMinimumPeriod);
    settle();
    chip.setRawCounts(1125, 425, 287, 225);
    chip.setProximity(5);
    TinctaReader.Reading within = step();
    assertEquals(colourHeld ? 1 : 2, within.sequence, "colour");
    assertEquals(proximityHeld ? 40 : 5, within.proximity, "proximity, alone or with the colour");
    time.advance(50 * kMs + period - time.nanoTime());  // from then on both may be trusted
    settle();
    chip.setRawCounts(1, 2, 3, 4);
    chip.setProximity(6);
    TinctaReader.Reading next = step();
    assertEquals(within.sequence + 1, next.sequence);
    assertEquals(new RawColor(1, 2, 3, 4), next.raw);
    assertEquals(6, next.proximity);
  }

  @Test
  void afterAHealNothingIsTrustedForOneChipPeriod() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(1, 2, 3, 4);
    manualReader(sensor);
    assertEquals(1, reader.getReading().sequence);
    chip.powerOnReset();
    chip.setRawCounts(100, 200, 300, 400);  // counts the reset chip holds
    TinctaReader.Reading healed = step();  // at 200 ms: reset seen, restored
    assertEquals(1, reader.getResetCount());
    assertEquals(1, healed.sequence, "a reset chip's counts are no measurement");
    assertEquals(0x07, chip.register(0x00));
    assertEquals(400 * kMs, time.deadline(), "restored at 200 ms, measured 200 ms later");
    reader.setPeriod(TinctaReader.kMinimumPeriod);
    settle();
    chip.setRawCounts(100, 200, 300, 400);
    chip.setProximity(77);
    TinctaReader.Reading within = step();
    assertEquals(1, within.sequence, "not trusted within the period");
    assertEquals(0, within.proximity, "neither measurement");
    time.advance(200 * kMs);
    settle();
    chip.setRawCounts(5, 6, 7, 8);
    TinctaReader.Reading next = step();
    assertEquals(2, next.sequence);
    assertEquals(new RawColor(5, 6, 7, 8), next.raw);
  }

  @Test
  void periodFollowsTheSlowerMeasurementRate() {
    assertEquals(Duration.ofMillis(200), TinctaReader.periodFor(Tincta.Settings.kDefaults),
        "19 bits integrate for 200 ms");
    Tincta sensor = openConfigured();
    fastReader(sensor);
    reader.configureColorSensor(ColorResolution.k16bit, ColorMeasurementRate.k25ms);
    reader.configureProximitySensor(ProximityResolution.k8bit, ProximityMeasurementRate.k400ms);
    awaitPolls(2);
    assertEquals(0x40, chip.register(0x04), "written on the reader's thread");
    assertEquals(0x07, chip.register(0x03));
    reader.setPeriod(Duration.ZERO);
    assertEquals(Duration.ofMillis(400), reader.getPeriod());
    reader.setPeriod(Duration.ofNanos(1));
    assertEquals(TinctaReader.kMinimumPeriod, reader.getPeriod());
  }

  @Test
  void aFailedSettingIsTriedAgainUntilItSticks() {
    Tincta sensor = openConfigured();
    fastReader(sensor);
    chip.setFailWrites(true);
    reader.setGain(GainFactor.k18x);
    awaitPolls(2);
    assertEquals(0x01, chip.register(0x05));
    chip.setFailWrites(false);
    awaitPolls(2);
    assertEquals(0x04, chip.register(0x05));
    assertEquals(GainFactor.k18x, sensor.getSettings().gain);
  }

  @Test
  void aValueOutOfRangeIsWrittenOnceAsTheSensorKeepsIt() {
    // The reader brings it into range as the sensor's own setter does, so the
    // write sticks and is not tried again at every poll.
    Tincta sensor = openConfigured();
    fastReader(sensor);
    reader.configureProximitySensorLED(LEDPulseFrequency.k60kHz, LEDCurrent.kPulse100mA, 300);
    awaitPolls(3);
    reader.close();
    reader = null;
    assertEquals(List.of("write 02: ff"), chip.transferLines().stream()
        .filter(t -> t.startsWith("write 02:")).collect(java.util.stream.Collectors.toList()));
    assertEquals(255, sensor.getSettings().ledPulses);
  }

  @Test
  void anAbsentChipIsNotConnectedAndABurstKeepsTheLastMeasurement() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(10, 20, 30, 40);
    fastReader(sensor);
    awaitPolls(1);
    chip.setAbsent(true);
    awaitPolls(2);
    TinctaReader.Reading reading = reader.getReading();
    assertFalse(reading.connected);
    assertFalse(reader.isConnected());
    assertEquals(new RawColor(10, 20, 30, 40), reading.raw, "the last good measurement");
    long sequence = reading.sequence;
    chip.setRawCounts(1, 2, 3, 4);  // measured while the reads fail: still ready after them
    chip.setAbsent(false);
    awaitPolls(2);
    assertTrue(reader.isConnected());
    reading = reader.getReading();
    assertEquals(sequence + 1, reading.sequence);
    assertEquals(new RawColor(1, 2, 3, 4), reading.raw);
  }

  @Test
  void aResetMidRunIsReportedOnceAndHealedWithTheUsersSettings() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(100, 200, 300, 400);
    fastReader(sensor);
    awaitPolls(1);
    reader.setGain(GainFactor.k18x);
    reader.configureColorSensor(ColorResolution.k17bit, ColorMeasurementRate.k50ms);
    awaitPolls(2);
    Reports.clear();

    chip.powerOnReset();
    awaitPolls(3);
    assertEquals(1, reader.getResetCount());
    assertEquals(1, Reports.get().size());
    assertFalse(Reports.get().get(0).error, "a warning");
    assertEquals(0x07, chip.register(0x00), "measurements on again");
    assertEquals(0x04, chip.register(0x05));
    assertEquals(0x31, chip.register(0x04));
    assertEquals(new RawColor(100, 200, 300, 400), reader.getReading().raw);
  }

  @Test
  void aRestoreThatFailsIsTriedAgainAndPublishesNoZeros() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(7, 8, 9, 10);
    fastReader(sensor);
    awaitPolls(1);
    long sequence = reader.getReading().sequence;
    assertEquals(1, sequence);
    chip.setFailWrites(true);
    chip.powerOnReset();
    awaitPolls(3);
    assertEquals(0x00, chip.register(0x00), "not restored yet");
    TinctaReader.Reading reading = reader.getReading();
    assertEquals(sequence, reading.sequence, "a reset chip's zeros are no measurement");
    assertEquals(new RawColor(7, 8, 9, 10), reading.raw);
    chip.setFailWrites(false);
    awaitPolls(2);
    assertEquals(0x07, chip.register(0x00));
    assertEquals(1, reader.getResetCount());
  }

  @Test
  void aSensorThatComesBackAfterBeingUnpluggedIsRestored() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(1, 2, 3, 4);
    manualReader(sensor);
    chip.setAbsent(true);
    assertFalse(step().connected);
    chip.powerOnReset();  // plugged in again: power-on state
    chip.setAbsent(false);
    assertTrue(step().connected);
    assertEquals(0x07, chip.register(0x00));
    assertEquals(1, reader.getResetCount());
    chip.setRawCounts(5, 6, 7, 8);
    TinctaReader.Reading reading = step();
    assertEquals(2, reading.sequence);
    assertEquals(new RawColor(5, 6, 7, 8), reading.raw);
  }

  @Test
  void closeWaitsForTheTransferInFlight() throws InterruptedException {
    Tincta sensor = openConfigured();
    CountDownLatch entered = new CountDownLatch(1);
    CountDownLatch release = new CountDownLatch(1);
    Bus.attach(kPort.value, Tincta.kAddress, gatedChip(0, entered, release));
    reader = new TinctaReader(sensor);
    entered.await();
    int[] transfersWhenClosed = {-1};
    Thread closer = new Thread(() -> {
      reader.close();
      transfersWhenClosed[0] = chip.transfers().size();
    });
    closer.start();
    // waitForPolls gives up as soon as close() has asked the thread to stop.
    assertFalse(reader.waitForPolls(Long.MAX_VALUE, kCap));
    release.countDown();
    closer.join();
    assertEquals(1, transfersWhenClosed[0], "close returned after the transfer ended");
    assertEquals(1, chip.transfers().size(), "and nothing followed it");
    reader = null;
  }

  @Test
  void simulationReadingsComeFromTheSimulatedValues() {
    Tincta sensor = openSimulated(kPort);
    setSimulated(kPort, "Red", 11);
    setSimulated(kPort, "Proximity", 22);
    fastReader(sensor);
    awaitPolls(1);
    TinctaReader.Reading reading = reader.getReading();
    assertEquals(11, reading.raw.red);
    assertEquals(22, reading.proximity);
    assertTrue(chip.transfers().isEmpty());
  }

  @Test
  void withoutASensorItReportsAndNeverConnects() {
    reader = new TinctaReader((Tincta) null);
    reader.setPeriod(TinctaReader.kMinimumPeriod);
    reader.setGain(GainFactor.k1x);
    awaitPolls(2);
    assertFalse(reader.isConnected());
    assertEquals(List.of("TinctaReader was given no ZOVEN color sensor"), Reports.errorTexts());
  }

  @Test
  void anOwnedSensorIsClosedWithTheReader() {
    com.zoven.standin.Simulation.setEnabled(true);
    reader = new TinctaReader(kPort);
    reader.close();
    reader = null;
    assertEquals(1, com.zoven.standin.Simulation.freeCount());
  }
}
