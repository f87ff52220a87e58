package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zoven.standin.Bus;
import com.zoven.standin.Reports;
import com.zoven.standin.Simulation;
import java.time.Duration;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.concurrent.atomic.AtomicLong;
import java.util.function.Consumer;
import java.util.stream.Collectors;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

// Sensors behind the I2C switch: each transfer reaches its own sensor, whatever
// the threads, and a switch that lost its selection is healed. Nothing waits a
// fixed time: tests wait for polls or for what the other thread does.
class MuxTest extends SensorTestBase {
  static final Duration kCap = Duration.ofSeconds(60);  // not a wait

  SwitchModel sw;
  final List<TinctaReader> m_readers = new ArrayList<>();

  @BeforeEach
  void attachSwitch() {
    sw = new SwitchModel(kPort.value);
  }

  @AfterEach
  void closeReaders() {
    for (TinctaReader reader : m_readers) {
      reader.close();
    }
  }

  // A chip behind channel, seeing light and proximity all its own.
  ChipModel chipOn(int channel) {
    ChipModel model = new ChipModel();
    measure(model, channel);
    sw.attach(channel, model);
    return model;
  }

  // A new measurement, ready for the next status read.
  static void measure(ChipModel model, int channel) {
    model.setRawCounts(1000 + channel, 2000 + channel, 3000 + channel, 4000 + channel);
    model.setProximity(100 + channel);
  }

  Tincta sensorOn(I2CMux mux, int channel) {
    return keep(new Tincta(mux, channel));
  }

  static void assertOwnReading(int channel, TinctaReader.Reading reading) {
    if (reading.hasMeasurement()) {
      assertEquals(new Tincta.RawColor(1000 + channel, 2000 + channel, 3000 + channel,
          4000 + channel), reading.raw, "channel " + channel + "'s own counts");
      assertEquals(100 + channel, reading.proximity, "channel " + channel + "'s own proximity");
    }
  }

  @ParameterizedTest(name = "address {0}, channel {1}")
  @CsvSource(delimiter = '|', value = {
      "0x6F | 0 | I2CMux: address 111 is outside the multiplexer's range 0x70 to 0x77 (112 to 119)",
      "0x78 | 0 | I2CMux: address 120 is outside the multiplexer's range 0x70 to 0x77 (112 to 119)",
      "-1 | 0 | I2CMux: address -1 is outside the multiplexer's range 0x70 to 0x77 (112 to 119)",
      "0x70 | -1 | Tincta: multiplexer channel -1 is outside the range 0 to 7",
      "0x77 | 8 | Tincta: multiplexer channel 8 is outside the range 0 to 7",
      "0x70 | 2147483647 | Tincta: multiplexer channel 2147483647 is outside the range 0 to 7"})
  void badAddressesAndChannelsAreRefusedBeforeAnyTraffic(String address, int channel,
      String message) {
    List<Bus.Transfer> traffic = new ArrayList<>();
    Bus.addObserver(traffic::add);
    final int value = Integer.decode(address);
    IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
        () -> new Tincta(new I2CMux(kPort, value), channel));
    assertEquals(message, e.getMessage(), "the text every language gives");
    assertEquals(List.of(), traffic, "no transfer");
    assertEquals(List.of(), Reports.errorTexts());
  }

  @Test
  void selectsOnlyWhenAnotherChannelIsSelectedAndEachReadReachesItsOwnChip() {
    chipOn(1);
    chipOn(6);
    I2CMux mux = new I2CMux(kPort);
    assertEquals(I2CMux.kDefaultAddress, mux.getAddress());
    assertEquals(kPort, mux.getPort());
    Tincta one = sensorOn(mux, 1);
    Tincta six = sensorOn(mux, 6);
    assertEquals(List.of(0x02, 0x40), sw.selects(), "one select per construction");
    assertEquals(List.of(), Reports.errorTexts());

    assertEquals(101, one.getProximity());
    assertEquals(101, one.getProximity());
    assertEquals(106, six.getProximity());
    assertEquals(106, six.getProximity());
    assertEquals(101, one.getProximity());
    assertEquals(List.of(0x02, 0x40, 0x02, 0x40, 0x02), sw.selects());
    assertEquals(0, sw.conflicts());
  }

  @Test
  void aLostSelectionFailsOneTransferAndIsSelectedAgain() {
    chipOn(4);
    Tincta sensor = sensorOn(new I2CMux(kPort), 4);
    assertEquals(104, sensor.getProximity());
    sw.powerGlitch();
    assertEquals(0, sensor.getProximity(), "no answer with every channel closed");
    assertFalse(sensor.isConnected());
    assertEquals(104, sensor.getProximity(), "selected again");
    assertTrue(sensor.isConnected());
    assertEquals(List.of(0x10, 0x10), sw.selects());
  }

  @Test
  void aFailedSelectSkipsTheTransferAndIsTriedAgain() {
    ChipModel four = chipOn(4);
    sw.setAbsent(true);
    Tincta sensor = sensorOn(new I2CMux(kPort), 4);
    assertEquals(List.of("Could not find ZOVEN color sensor"), Reports.errorTexts());
    assertEquals(List.of(), four.transfers(), "nothing reached the chip");
    assertFalse(sensor.getSnapshot().isPresent());
    sw.setAbsent(false);
    assertTrue(sensor.reinitialize());
    assertEquals(0x07, four.register(0x00), "configured behind its channel");
  }

  @Test
  void twoObjectsForOneSwitchShareItsSelection() {
    chipOn(1);
    chipOn(2);
    Tincta one = sensorOn(new I2CMux(kPort), 1);
    Tincta two = sensorOn(new I2CMux(kPort, I2CMux.kDefaultAddress), 2);
    for (int i = 0; i < 3; i++) {
      assertEquals(101, one.getProximity());
      assertEquals(102, two.getProximity());
    }
  }

  @Test
  void simulatedSensorsBehindASwitchHaveTheirOwnDevicesAndNoTraffic() {
    Simulation.setEnabled(true);
    List<Bus.Transfer> traffic = new ArrayList<>();
    Bus.addObserver(traffic::add);
    I2CMux mux = new I2CMux(Ports.kPort1, 0x71);
    Tincta two = sensorOn(mux, 2);
    Tincta five = sensorOn(mux, 5);
    Tincta direct = open(Ports.kPort1);
    assertEquals(Arrays.asList("ZOVEN Tincta[1,113,2]", "ZOVEN Tincta[1,113,5]",
        "ZOVEN Tincta[1,82]"), Simulation.deviceNames());
    assertTrue(Simulation.set("ZOVEN Tincta[1,113,2]", Tincta.kSimRedName, 22));
    assertTrue(Simulation.set("ZOVEN Tincta[1,113,5]", Tincta.kSimRedName, 55));
    assertEquals(22, two.getRawColor().red);
    assertEquals(55, five.getRawColor().red);
    assertEquals(0, direct.getRawColor().red);
    assertEquals(List.of(), traffic);
  }

  // Chips on channels, each with a sensor read by its own reader polling as
  // fast as it may, each chip having measured since its sensor's start.
  List<ChipModel> startReaders(int... channels) {
    I2CMux mux = new I2CMux(kPort);
    List<ChipModel> chips = new ArrayList<>();
    for (int channel : channels) {
      chips.add(chipOn(channel));
      TinctaReader reader = new TinctaReader(sensorOn(mux, channel));
      reader.setPeriod(TinctaReader.kMinimumPeriod);
      m_readers.add(reader);
    }
    // Construction read the status, which took the first measurement's data-ready bits.
    for (int i = 0; i < channels.length; i++) {
      measure(chips.get(i), channels[i]);
    }
    return chips;
  }

  // Three sensors, each with its own reader on its own thread: every reading
  // is its own chip's, through a power glitch of the switch too, which each
  // reader gets over in at most one failed poll; each poll is one transaction
  // on its own chip, and at most one select.
  @Test
  @Timeout(120)  // a cap for a reader that never polls, not a wait
  void threeReadersOnOneSwitchEachGetTheirOwnReadingsThroughAGlitch() {
    final int[] channels = {0, 3, 7};
    List<ChipModel> chips = startReaders(channels);
    awaitEach(20, (i) -> assertOwnReading(channels[i], m_readers.get(i).getReading()));
    for (int i = 0; i < channels.length; i++) {
      assertTrue(m_readers.get(i).getReading().hasMeasurement());
    }

    // A poll in flight may end after the glitch; the first transfer after it
    // fails, once; the next poll of that reader selects again.
    sw.powerGlitch();
    awaitEach(3, (i) -> assertOwnReading(channels[i], m_readers.get(i).getReading()));
    for (int i = 0; i < channels.length; i++) {
      assertTrue(m_readers.get(i).isConnected(), "healed within a poll");
    }
    assertEquals(0, sw.conflicts());
    assertEquals(List.of(), Reports.errorTexts());

    long polls = 0;
    for (int i = 0; i < channels.length; i++) {
      m_readers.get(i).close();
      final long made = m_readers.get(i).getReading().polls;
      final long reached = chips.get(i).transferLines().stream()
          .filter(line -> line.startsWith("read 07 15:")).count();
      assertTrue(reached == made || reached == made - 1, reached + " of " + made + " polls");
      polls += made;
    }
    // A select per construction, and at most one per poll.
    assertTrue(sw.selects().size() <= channels.length + polls, sw.selects().size() + " selects");
  }

  // A reset of one chip behind the switch is reported and healed by its own
  // reader; the others see none.
  @Test
  @Timeout(120)
  void aResetBehindTheSwitchIsHealedByItsOwnReaderAlone() {
    final int[] channels = {1, 2, 5};
    List<ChipModel> chips = startReaders(channels);
    awaitEach(2, (i) -> assertOwnReading(channels[i], m_readers.get(i).getReading()));
    final int at = chips.get(1).transferCount();
    chips.get(1).powerOnReset();
    try {
      chips.get(1).awaitTransfers("write 05:", at, 1);  // the restore's last write
    } catch (InterruptedException e) {
      throw new AssertionError(e);
    }
    awaitEach(2, (i) -> assertOwnReading(channels[i], m_readers.get(i).getReading()));
    assertEquals(List.of(0L, 1L, 0L), List.of(m_readers.get(0).getResetCount(),
        m_readers.get(1).getResetCount(), m_readers.get(2).getResetCount()));
    assertEquals(0x07, chips.get(1).register(0x00), "measurements on again");
    assertEquals(List.of("ZOVEN color sensor has reset; restoring its settings"),
        Reports.get().stream().filter(r -> !r.error).map(r -> r.text)
            .collect(Collectors.toList()));
  }

  // Wait for polls more polls of every reader in turn, checking each reader's
  // reading (by its index) after each.
  void awaitEach(int polls, Consumer<Integer> check) {
    for (int round = 0; round < polls; round++) {
      for (int i = 0; i < m_readers.size(); i++) {
        TinctaReader reader = m_readers.get(i);
        assertTrue(reader.waitForPolls(reader.getReading().polls + 1, kCap), "the reader polls");
        check.accept(i);
      }
    }
  }

  // One sensor's transfer is held at the switch, after its select, while
  // another sensor reads on another thread: that one must wait its turn (it
  // blocks) rather than select its own channel in between.
  @Test
  @Timeout(120)
  void noOtherSensorCanComeBetweenASelectAndItsTransfer() throws InterruptedException {
    chipOn(1);
    chipOn(2);
    I2CMux mux = new I2CMux(kPort);
    Tincta one = sensorOn(mux, 1);
    Tincta two = sensorOn(mux, 2);
    AtomicBoolean armed = new AtomicBoolean(true);
    AtomicLong otherRead = new AtomicLong(-1);
    Thread[] other = new Thread[1];
    sw.setBeforeRoute(mask -> {
      if (!armed.getAndSet(false)) {
        return;
      }
      final int before = sw.selects().size();
      other[0] = new Thread(() -> otherRead.set(two.getProximity()));
      other[0].start();
      // Until it selects (the step is split) or blocks on a lock (it waits its
      // turn); nothing else here can block it.
      while (sw.selects().size() == before) {
        final Thread.State state = other[0].getState();
        if (state == Thread.State.BLOCKED || state == Thread.State.WAITING) {
          break;
        }
        try {
          Thread.sleep(1);
        } catch (InterruptedException e) {
          throw new AssertionError(e);
        }
      }
    });
    assertEquals(101, one.getProximity(), "read from its own channel");
    other[0].join();
    assertEquals(102, otherRead.get());
  }
}
