package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zoven.standin.Bus;
import com.zoven.standin.Reports;
import com.zoven.tincta.Tincta.ColorMeasurementRate;
import com.zoven.tincta.Tincta.ColorResolution;
import com.zoven.tincta.Tincta.GainFactor;
import com.zoven.tincta.Tincta.ProximityMeasurementRate;
import com.zoven.tincta.Tincta.ProximityResolution;
import com.zoven.tincta.Tincta.RawColor;
import java.time.Duration;
import java.util.List;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicInteger;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;

// The background reader against the chip model. Nothing waits a fixed time:
// each test waits for the reader's polls (the timeout is only a cap).
class ReaderTest extends SensorTestBase {
  static final Duration kCap = Duration.ofSeconds(60);

  TinctaReader reader;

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
    chip.setRawCounts(6000, 3000, 1000, 500);
    chip.setProximity(99);
    Tincta sensor = openConfigured();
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
      assertEquals(List.of("read 07 15: 00 63 00 f4 01 00 b8 0b 00 e8 03 00 70 17 00"),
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
  void anAbsentChipIsNotConnectedAndABurstKeepsTheLastMeasurement() {
    chip.setRawCounts(10, 20, 30, 40);
    Tincta sensor = openConfigured();
    fastReader(sensor);
    awaitPolls(1);
    chip.setAbsent(true);
    awaitPolls(2);
    TinctaReader.Reading reading = reader.getReading();
    assertFalse(reading.connected);
    assertFalse(reader.isConnected());
    assertEquals(new RawColor(10, 20, 30, 40), reading.raw, "the last good measurement");
    long sequence = reading.sequence;
    chip.setAbsent(false);
    awaitPolls(2);
    assertTrue(reader.isConnected());
    assertTrue(reader.getReading().sequence > sequence);
  }

  @Test
  void aResetMidRunIsReportedOnceAndHealedWithTheUsersSettings() {
    chip.setRawCounts(100, 200, 300, 400);
    Tincta sensor = openConfigured();
    fastReader(sensor);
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
    chip.setRawCounts(7, 8, 9, 10);
    Tincta sensor = openConfigured();
    fastReader(sensor);
    awaitPolls(1);
    long sequence = reader.getReading().sequence;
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
    chip.setRawCounts(1, 2, 3, 4);
    Tincta sensor = openConfigured();
    fastReader(sensor);
    awaitPolls(1);
    chip.setAbsent(true);
    awaitPolls(1);
    chip.powerOnReset();  // plugged in again: power-on state
    chip.setRawCounts(5, 6, 7, 8);
    chip.setAbsent(false);
    awaitPolls(3);
    assertTrue(reader.isConnected());
    assertEquals(0x07, chip.register(0x00));
    assertEquals(new RawColor(5, 6, 7, 8), reader.getReading().raw);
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
