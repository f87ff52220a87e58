package com.zoven.tincta;

import edu.wpi.first.hal.SimDevice;
import edu.wpi.first.hal.SimDouble;
import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.util.Color;
import java.util.List;
import java.util.Objects;
import java.util.Optional;
import java.util.function.BinaryOperator;
import java.util.function.BooleanSupplier;
import java.util.function.ToIntFunction;
import java.util.function.UnaryOperator;

/**
 * Driver for the colour, infrared and proximity sensor at I2C address 0x52,
 * in pure Java over WPILib's own classes.
 *
 * <p>Construct one object per physical sensor. When the platform grants a
 * simulated device ("ZOVEN Tincta"), readings come from its five simulated
 * values and the bus is left alone; otherwise the constructor checks the
 * device's identity, reports a missing or foreign device to the driver
 * station, and writes the default configuration. Every reading is fresh: one
 * bus transaction per call, nothing cached. It puts the same transfers on the
 * bus as the C++ library.
 *
 * <p>Nothing escapes as an exception: when {@code new I2C} throws (for example
 * because the roboRIO's MXP pins are in use) or a transfer throws, the object
 * behaves as if every transfer failed, so the constructor reports "Could not
 * find ZOVEN color sensor" and readings give zeros. Colours are WPILib's
 * {@link Color}, rounded as the robot's own WPILib rounds them: before 2024
 * each component v becomes (floor(4096 v) + 1) / 4096, so 0 is stored as
 * 1/4096; from 2024 ceil(4096 v) / 4096, so 0 stays 0. The library never
 * hands it a NaN.
 *
 * <p>The object remembers the settings last written through {@link #setGain},
 * {@link #configureColorSensor}, {@link #configureProximitySensor} and
 * {@link #configureProximitySensorLED}, so that {@link #reinitialize()} can
 * restore them after the chip resets.
 *
 * <p>Thread safety: every public method is synchronized on the object, so
 * calls from several threads are serialised (one waits while another's
 * transfer is on the bus); {@link #isConnected()} never waits. While a
 * {@link TinctaReader} polls a sensor, go through the reader and leave the
 * sensor alone.
 */
public class Tincta implements AutoCloseable {
  /** The sensor's 7-bit I2C address. */
  public static final int kAddress = 0x52;
  /** The identity byte the device-ID register holds. */
  public static final int kExpectedDeviceID = 0xC2;

  /**
   * Name of the simulated device: "ZOVEN Tincta[port,82]" (index: the port,
   * channel: kAddress); behind a multiplexer "ZOVEN Tincta[port,mux
   * address,channel]", such as "ZOVEN Tincta[0,112,3]".
   */
  public static final String kSimDeviceName = "ZOVEN Tincta";
  /** Simulated red count. */
  public static final String kSimRedName = "Red";
  /** Simulated green count. */
  public static final String kSimGreenName = "Green";
  /** Simulated blue count. */
  public static final String kSimBlueName = "Blue";
  /** Simulated infrared count. */
  public static final String kSimIRName = "IR";
  /** Simulated proximity count. */
  public static final String kSimProximityName = "Proximity";

  /** Reported when no device answers at the address. */
  public static final String kNotFoundMessage = "Could not find ZOVEN color sensor";
  /** Reported when a device with another identity answers. */
  public static final String kUnknownDeviceMessage =
      "Unknown device found with same I2C address as ZOVEN color sensor";

  // Masks and positions of the fields in the registers, as the C++ library names them.

  /** kMainControl: proximity measurements run. */
  public static final int kMainControlProximityEnable = 0x01;
  /** kMainControl: light measurements run. */
  public static final int kMainControlLightEnable = 0x02;
  /** kMainControl: all four light channels, rather than green and infrared only. */
  public static final int kMainControlColorMode = 0x04;
  // kMainControl as the driver writes it: both measurements on, all four colours.
  static final int kMainControlOn =
      kMainControlProximityEnable | kMainControlLightEnable | kMainControlColorMode;

  /** kMainStatus bit 0: a new proximity value is ready. */
  public static final int kStatusProximityDataReady = 0x01;
  /** kMainStatus bit 1: the proximity interrupt fired. */
  public static final int kStatusProximityInterrupt = 0x02;
  /** kMainStatus bit 2: the proximity is past its threshold. */
  public static final int kStatusProximityLogicState = 0x04;
  /** kMainStatus bit 3: new colour values are ready. */
  public static final int kStatusLightDataReady = 0x08;
  /** kMainStatus bit 4: the light interrupt fired. */
  public static final int kStatusLightInterrupt = 0x10;
  /** kMainStatus bit 5: the sensor has reset since the status was last read. */
  public static final int kStatusResetFlag = 0x20;

  /** Bits of a proximity value; the bits above them in its two bytes are not data. */
  public static final int kProximityBits = 11;
  /** Mask of a proximity value's bits: 0x7FF, so 0 to 2047. */
  public static final int kProximityMask = (1 << kProximityBits) - 1;
  /** Bits of a light channel's value at the finest resolution; the four above are not data. */
  public static final int kLightChannelBits = 20;
  /** Mask of a light channel's bits: 0xFFFFF, so 0 to 1048575. */
  public static final int kLightChannelMask = (1 << kLightChannelBits) - 1;

  /**
   * The device's registers, by address. Multi-byte values are little-endian
   * and a read of several bytes continues through consecutive registers.
   */
  public enum Register {
    /** Enables and modes; written at start-up. */
    kMainControl(0x00),
    /** LED pulse frequency OR LED current. */
    kProximitySensorLED(0x01),
    /** Number of LED pulses per proximity measurement. */
    kProximitySensorPulses(0x02),
    /** Proximity resolution OR measurement rate. */
    kProximitySensorRate(0x03),
    /** Colour resolution OR measurement rate. */
    kColorSensorRate(0x04),
    /** Colour gain. */
    kColorSensorGain(0x05),
    /** Identity, read-only: kExpectedDeviceID. */
    kDeviceID(0x06),
    /** Status bits, read-only; bit 5 is the reset flag. */
    kMainStatus(0x07),
    /** Proximity, 11 bits over 0x08 and 0x09. */
    kProximityData(0x08),
    /** Infrared, 20 bits over 0x0A to 0x0C; starts the colour block. */
    kDataInfrared(0x0A),
    /** Green, 20 bits over 0x0D to 0x0F. */
    kDataGreen(0x0D),
    /** Blue, 20 bits over 0x10 to 0x12. */
    kDataBlue(0x10),
    /** Red, 20 bits over 0x13 to 0x15. */
    kDataRed(0x13);

    /** The register's address. */
    public final int value;

    Register(int value) {
      this.value = value;
    }
  }

  /** Gain of the colour channels. */
  public enum GainFactor {
    /** Gain 1. */
    k1x(0x00),
    /** Gain 3, the default. */
    k3x(0x01),
    /** Gain 6. */
    k6x(0x02),
    /** Gain 9. */
    k9x(0x03),
    /** Gain 18. */
    k18x(0x04);

    /** The code written to the gain register. */
    public final int value;

    GainFactor(int value) {
      this.value = value;
    }
  }

  /** Frequency of the proximity LED's pulses (bits 3-5 of the LED register). */
  public enum LEDPulseFrequency {
    /** 60 kHz, the default. */
    k60kHz(0x18),
    /** 70 kHz. */
    k70kHz(0x20),
    /** 80 kHz. */
    k80kHz(0x28),
    /** 90 kHz. */
    k90kHz(0x30),
    /** 100 kHz. */
    k100kHz(0x38);

    /** The code, at its bit position. */
    public final int value;

    LEDPulseFrequency(int value) {
      this.value = value;
    }
  }

  /** Pulse current of the proximity LED (bits 0-2 of the LED register). */
  public enum LEDCurrent {
    /** 2.5 mA. */
    kPulse2mA(0x00),
    /** 5 mA. */
    kPulse5mA(0x01),
    /** 10 mA. */
    kPulse10mA(0x02),
    /** 25 mA. */
    kPulse25mA(0x03),
    /** 50 mA. */
    kPulse50mA(0x04),
    /** 75 mA. */
    kPulse75mA(0x05),
    /** 100 mA, the default. */
    kPulse100mA(0x06),
    /** 125 mA. */
    kPulse125mA(0x07);

    /** The code, at its bit position. */
    public final int value;

    LEDCurrent(int value) {
      this.value = value;
    }
  }

  /** Resolution of the proximity value (bits 3-4 of the proximity rate register). */
  public enum ProximityResolution {
    /** 8 bits. */
    k8bit(0x00),
    /** 9 bits. */
    k9bit(0x08),
    /** 10 bits. */
    k10bit(0x10),
    /** 11 bits, the default. */
    k11bit(0x18);

    /** The code, at its bit position. */
    public final int value;

    ProximityResolution(int value) {
      this.value = value;
    }
  }

  /** Time between proximity measurements (bits 0-2 of the proximity rate register). */
  public enum ProximityMeasurementRate {
    /** 6.25 ms. */
    k6ms(0x01),
    /** 12.5 ms. */
    k12ms(0x02),
    /** 25 ms. */
    k25ms(0x03),
    /** 50 ms, the default. */
    k50ms(0x04),
    /** 100 ms. */
    k100ms(0x05),
    /** 200 ms. */
    k200ms(0x06),
    /** 400 ms. */
    k400ms(0x07);

    /** The code, at its bit position. */
    public final int value;

    ProximityMeasurementRate(int value) {
      this.value = value;
    }
  }

  /**
   * Resolution and integration time of the colour channels (bits 4-6 of the
   * colour rate register). Counts reach 2^bits - 1; more bits take longer.
   */
  public enum ColorResolution {
    /** 20 bits, 400 ms integration. */
    k20bit(0x00),
    /** 19 bits, 200 ms integration; the default. */
    k19bit(0x10),
    /** 18 bits, 100 ms integration. */
    k18bit(0x20),
    /** 17 bits, 50 ms integration. */
    k17bit(0x30),
    /** 16 bits, 25 ms integration. */
    k16bit(0x40),
    /** 13 bits, 3.125 ms integration. */
    k13bit(0x50);

    /** The code, at its bit position. */
    public final int value;

    ColorResolution(int value) {
      this.value = value;
    }
  }

  /** Time between colour measurements (bits 0-2 of the colour rate register). */
  public enum ColorMeasurementRate {
    /** 25 ms. */
    k25ms(0x00),
    /** 50 ms. */
    k50ms(0x01),
    /** 100 ms, the default. */
    k100ms(0x02),
    /** 200 ms. */
    k200ms(0x03),
    /** 500 ms. */
    k500ms(0x04),
    /** 1000 ms. */
    k1000ms(0x05),
    /** 2000 ms. */
    k2000ms(0x06);

    /** The code, at its bit position. */
    public final int value;

    ColorMeasurementRate(int value) {
      this.value = value;
    }
  }

  /** Bits of each colour count at res: 20 down to 13. */
  public static int colorResolutionBits(ColorResolution res) {
    switch (Objects.requireNonNull(res, "res")) {
      case k20bit:
        return 20;
      case k19bit:
        return 19;
      case k18bit:
        return 18;
      case k17bit:
        return 17;
      case k16bit:
        return 16;
      default:
        return 13;
    }
  }

  /** The largest colour count at res: 2^bits - 1. */
  public static int maxColorCount(ColorResolution res) {
    return (1 << colorResolutionBits(res)) - 1;
  }

  /** Bits of the proximity value at res: 8 to 11. */
  public static int proximityResolutionBits(ProximityResolution res) {
    return 8 + (Objects.requireNonNull(res, "res").value >> 3);
  }

  /** The factor that gain multiplies the colour counts by: 1, 3, 6, 9 or 18. */
  public static int gainMultiplier(GainFactor gain) {
    switch (Objects.requireNonNull(gain, "gain")) {
      case k1x:
        return 1;
      case k3x:
        return 3;
      case k6x:
        return 6;
      case k9x:
        return 9;
      default:
        return 18;
    }
  }

  /**
   * Raw counts of the four light channels: 0 to 1048575 from the bus (20
   * bits), 0 to 4294967295 from simulated values, hence {@code long}.
   */
  public static final class RawColor {
    /** Red count. */
    public final long red;
    /** Green count. */
    public final long green;
    /** Blue count. */
    public final long blue;
    /** Infrared count. */
    public final long ir;

    /** Counts in the order red, green, blue, infrared. */
    public RawColor(long red, long green, long blue, long ir) {
      this.red = red;
      this.green = green;
      this.blue = blue;
      this.ir = ir;
    }

    @Override
    public boolean equals(Object other) {
      if (!(other instanceof RawColor)) {
        return false;
      }
      RawColor that = (RawColor) other;
      return red == that.red && green == that.green && blue == that.blue && ir == that.ir;
    }

    @Override
    public int hashCode() {
      return Objects.hash(red, green, blue, ir);
    }

    @Override
    public String toString() {
      return "RawColor(red " + red + ", green " + green + ", blue " + blue + ", ir " + ir + ")";
    }
  }

  /** Proximity and all four light channels from one measurement. */
  public static final class Snapshot {
    /** Red, green, blue and infrared counts. */
    public final RawColor color;
    /** Proximity count. */
    public final long proximity;

    /** A snapshot of color and proximity. */
    public Snapshot(RawColor color, long proximity) {
      this.color = Objects.requireNonNull(color, "color");
      this.proximity = proximity;
    }

    @Override
    public boolean equals(Object other) {
      if (!(other instanceof Snapshot)) {
        return false;
      }
      Snapshot that = (Snapshot) other;
      return color.equals(that.color) && proximity == that.proximity;
    }

    @Override
    public int hashCode() {
      return Objects.hash(color, proximity);
    }

    @Override
    public String toString() {
      return "Snapshot(" + color + ", proximity " + proximity + ")";
    }
  }

  /** A snapshot with the status byte read in the same transaction. */
  public static final class StatusSnapshot {
    /** The status byte as read, 0 to 255; 0 in simulation. */
    public final int status;
    /** Proximity and the four light channels. */
    public final Snapshot snapshot;

    /** A status byte and a snapshot. */
    public StatusSnapshot(int status, Snapshot snapshot) {
      this.status = status;
      this.snapshot = Objects.requireNonNull(snapshot, "snapshot");
    }

    /** True when the status shows the chip's reset flag. */
    public boolean resetFlag() {
      return (status & kStatusResetFlag) != 0;
    }

    @Override
    public boolean equals(Object other) {
      if (!(other instanceof StatusSnapshot)) {
        return false;
      }
      StatusSnapshot that = (StatusSnapshot) other;
      return status == that.status && snapshot.equals(that.snapshot);
    }

    @Override
    public int hashCode() {
      return Objects.hash(status, snapshot);
    }

    @Override
    public String toString() {
      return "StatusSnapshot(status " + status + ", " + snapshot + ")";
    }
  }

  /**
   * The settings the configuration operations write; {@link #kDefaults} holds
   * the driver's defaults, which start-up writes.
   */
  public static final class Settings {
    /** Colour gain. */
    public final GainFactor gain;
    /** LED pulse frequency. */
    public final LEDPulseFrequency ledFrequency;
    /** LED pulse current. */
    public final LEDCurrent ledCurrent;
    /** LED pulses per measurement, 0 to 255. */
    public final int ledPulses;
    /** Proximity resolution. */
    public final ProximityResolution proximityResolution;
    /** Proximity measurement rate. */
    public final ProximityMeasurementRate proximityRate;
    /** Colour resolution. */
    public final ColorResolution colorResolution;
    /** Colour measurement rate. */
    public final ColorMeasurementRate colorRate;

    /** The default configuration. */
    public static final Settings kDefaults = new Settings(GainFactor.k3x,
        LEDPulseFrequency.k60kHz, LEDCurrent.kPulse100mA, 32, ProximityResolution.k11bit,
        ProximityMeasurementRate.k50ms, ColorResolution.k19bit, ColorMeasurementRate.k100ms);

    private Settings(GainFactor gain, LEDPulseFrequency ledFrequency, LEDCurrent ledCurrent,
        int ledPulses, ProximityResolution proximityResolution,
        ProximityMeasurementRate proximityRate, ColorResolution colorResolution,
        ColorMeasurementRate colorRate) {
      this.gain = gain;
      this.ledFrequency = ledFrequency;
      this.ledCurrent = ledCurrent;
      this.ledPulses = ledPulses;
      this.proximityResolution = proximityResolution;
      this.proximityRate = proximityRate;
      this.colorResolution = colorResolution;
      this.colorRate = colorRate;
    }

    // Copies with one group's fields replaced, as the configuration groups
    // below take them.

    Settings withGain(GainFactor g) {
      return new Settings(g, ledFrequency, ledCurrent, ledPulses, proximityResolution,
          proximityRate, colorResolution, colorRate);
    }

    Settings withLED(LEDPulseFrequency freq, LEDCurrent current) {
      return new Settings(gain, freq, current, ledPulses, proximityResolution, proximityRate,
          colorResolution, colorRate);
    }

    Settings withPulses(int pulses) {
      return new Settings(gain, ledFrequency, ledCurrent, pulses, proximityResolution,
          proximityRate, colorResolution, colorRate);
    }

    Settings withProximityRate(ProximityResolution res, ProximityMeasurementRate rate) {
      return new Settings(gain, ledFrequency, ledCurrent, ledPulses, res, rate, colorResolution,
          colorRate);
    }

    Settings withColorRate(ColorResolution res, ColorMeasurementRate rate) {
      return new Settings(gain, ledFrequency, ledCurrent, ledPulses, proximityResolution,
          proximityRate, res, rate);
    }

    @Override
    public boolean equals(Object other) {
      if (!(other instanceof Settings)) {
        return false;
      }
      Settings that = (Settings) other;
      return gain == that.gain && ledFrequency == that.ledFrequency
          && ledCurrent == that.ledCurrent && ledPulses == that.ledPulses
          && proximityResolution == that.proximityResolution
          && proximityRate == that.proximityRate && colorResolution == that.colorResolution
          && colorRate == that.colorRate;
    }

    @Override
    public int hashCode() {
      return Objects.hash(gain, ledFrequency, ledCurrent, ledPulses, proximityResolution,
          proximityRate, colorResolution, colorRate);
    }

    @Override
    public String toString() {
      return "Settings(" + gain + ", " + ledFrequency + ", " + ledCurrent + ", " + ledPulses
          + ", " + proximityResolution + ", " + proximityRate + ", " + colorResolution + ", "
          + colorRate + ")";
    }
  }

  // The chip's measurements, as bits: those a setting changes, which the
  // background reader holds back for a chip period after the setting changed.
  static final int kColorMeasurement = 0x01;
  static final int kProximityMeasurement = 0x02;
  // A restore starts both again.
  static final int kEveryMeasurement = kColorMeasurement | kProximityMeasurement;

  /**
   * One setting as the chip holds it, the whole of its description: its
   * register (any of the chip's), the byte some settings put there, how its
   * fields are copied from one Settings to another, how a value asked for is
   * brought into range, which measurements it changes, and its name. Start-up,
   * restore, the setters, the reader's batches and its retries all go through
   * {@link #kConfigGroups}.
   */
  static final class ConfigGroup {
    /** What the setting is called in messages and tests. */
    final String name;
    /** The register written. */
    final int register;
    private final ToIntFunction<Settings> m_encode;
    private final BinaryOperator<Settings> m_take;
    private final UnaryOperator<Settings> m_normalise;
    /** The measurements a change of it changes: kColorMeasurement and so on, or 0. */
    final int measurements;

    ConfigGroup(String name, int register, ToIntFunction<Settings> encode,
        BinaryOperator<Settings> take, UnaryOperator<Settings> normalise, int measurements) {
      this.name = name;
      this.register = register;
      m_encode = encode;
      m_take = take;
      m_normalise = normalise;
      this.measurements = measurements;
    }

    /** The register's byte for these settings. */
    int encode(Settings s) {
      return m_encode.applyAsInt(s) & 0xFF;
    }

    /** into, with this group's fields from from. */
    Settings take(Settings from, Settings into) {
      return m_take.apply(from, into);
    }

    /** s with this group's fields in the range the chip takes. */
    Settings normalise(Settings s) {
      return m_normalise.apply(s);
    }

    /** True when a and b put the same byte in the register. */
    boolean same(Settings a, Settings b) {
      return encode(a) == encode(b);
    }

    @Override
    public String toString() {
      return name;
    }
  }

  static final ConfigGroup kLEDGroup = new ConfigGroup("LED",
      Register.kProximitySensorLED.value, s -> s.ledFrequency.value | s.ledCurrent.value,
      (from, into) -> into.withLED(from.ledFrequency, from.ledCurrent), s -> s,
      kProximityMeasurement);
  static final ConfigGroup kPulsesGroup = new ConfigGroup("pulses",
      Register.kProximitySensorPulses.value, s -> s.ledPulses,
      (from, into) -> into.withPulses(from.ledPulses),
      s -> s.withPulses(Math.max(0, Math.min(s.ledPulses, 255))), kProximityMeasurement);
  static final ConfigGroup kProximityRateGroup = new ConfigGroup("proximity rate",
      Register.kProximitySensorRate.value,
      s -> s.proximityResolution.value | s.proximityRate.value,
      (from, into) -> into.withProximityRate(from.proximityResolution, from.proximityRate),
      s -> s, kProximityMeasurement);
  static final ConfigGroup kColorRateGroup = new ConfigGroup("colour rate",
      Register.kColorSensorRate.value, s -> s.colorResolution.value | s.colorRate.value,
      (from, into) -> into.withColorRate(from.colorResolution, from.colorRate), s -> s,
      kColorMeasurement);
  static final ConfigGroup kGainGroup = new ConfigGroup("gain",
      Register.kColorSensorGain.value, s -> s.gain.value,
      (from, into) -> into.withGain(from.gain), s -> s, kColorMeasurement);

  /**
   * The settings' registers in the order start-up writes them (after main
   * control), as the C++ library's table has them; a batch of settings goes
   * out in this order too.
   */
  static final List<ConfigGroup> kConfigGroups =
      List.of(kLEDGroup, kPulsesGroup, kProximityRateGroup, kColorRateGroup, kGainGroup);

  /** s with every group's fields in range. */
  static Settings normalised(Settings s) {
    for (ConfigGroup group : kConfigGroups) {
      s = group.normalise(s);
    }
    return s;
  }

  // The colour block runs infrared, green, blue, red, 3 bytes each, at these
  // offsets. A snapshot's read starts at the proximity register, so its 2
  // proximity bytes come before the block.
  private static final int kColorBlockBytes = 12;
  private static final int kSnapshotBytes = 2 + kColorBlockBytes;
  // A status snapshot starts one register earlier, at the status byte.
  private static final int kStatusSnapshotBytes = 1 + kSnapshotBytes;
  private static final int kInfraredOffset = 0;
  private static final int kGreenOffset = 3;
  private static final int kBlueOffset = 6;
  private static final int kRedOffset = 9;

  private static final double kCountLimit = 4294967296.0;

  // Counts to CIE XYZ, row by row (X, Y, Z); columns apply to red, green, blue.
  private static final double[] Cmatrix = {
    0.048112847, 0.289453437, -0.084950826,
    -0.030754752, 0.339680186, -0.071569905,
    -0.093947499, 0.072838494, 0.34024948,
  };

  // Null when the platform refused the channel; every transfer then fails.
  private I2C m_i2c;
  // The multiplexer the sensor sits behind, and its channel there; null when direct.
  private final I2CMux m_mux;
  private final int m_muxChannel;
  // Null in hardware mode, and after close(); volatile for isConnected().
  private volatile SimDevice m_simDevice;
  private SimDouble m_simR;
  private SimDouble m_simG;
  private SimDouble m_simB;
  private SimDouble m_simIR;
  private SimDouble m_simProx;

  // Whether the last transfer succeeded; false before any did.
  private volatile boolean m_connected;

  // The settings reinitialize() re-applies: the defaults, then whatever a
  // configuration call wrote successfully.
  private Settings m_settings = Settings.kDefaults;

  /**
   * Open the sensor on port. In hardware mode this checks the identity,
   * reports a missing or foreign device to the driver station and, when the
   * device is ours, writes the default configuration. Never throws for a
   * platform failure.
   *
   * @throws NullPointerException when port is null
   */
  public Tincta(I2C.Port port) {
    this(Objects.requireNonNull(port, "port"), null, 0);
  }

  /**
   * Open the sensor on channel (0 to 7) of a multiplexer, as {@link
   * #Tincta(I2C.Port)} does on a port. Its simulated device is "ZOVEN
   * Tincta[port,mux address,channel]" (decimal), its own.
   *
   * @throws IllegalArgumentException when channel is outside 0 to 7, before any transfer
   * @throws NullPointerException when mux is null
   */
  public Tincta(I2CMux mux, int channel) {
    this(Objects.requireNonNull(mux, "mux").getPort(), mux, I2CMux.checkChannel(channel));
  }

  private Tincta(I2C.Port port, I2CMux mux, int channel) {
    m_mux = mux;
    m_muxChannel = channel;
    m_i2c = openChannel(port);
    m_simDevice = mux == null
        ? SimDevice.create(kSimDeviceName, port.value, kAddress)
        : SimDevice.create(kSimDeviceName + "[" + port.value + "," + mux.getAddress() + ","
            + channel + "]");
    if (m_simDevice != null) {
      // A value the platform does not create stays null; the readings then
      // fall back as each one documents.
      m_simR = SimInputs.createDouble(m_simDevice, kSimRedName);
      m_simG = SimInputs.createDouble(m_simDevice, kSimGreenName);
      m_simB = SimInputs.createDouble(m_simDevice, kSimBlueName);
      m_simIR = SimInputs.createDouble(m_simDevice, kSimIRName);
      m_simProx = SimInputs.createDouble(m_simDevice, kSimProximityName);
      return;
    }
    if (checkDeviceID()) {
      initializeDevice();
      // The chip powers up with its reset flag set; reading the status clears
      // it so that a later hasReset() means a reset since start-up.
      hasReset();
    }
  }

  // The platform's channel, or null when its constructor throws (for example
  // when the MXP pins are in use): the object then works as if nothing
  // answered, which the identity check reports.
  private static I2C openChannel(I2C.Port port) {
    try {
      return new I2C(port, kAddress);
    } catch (RuntimeException e) {
      return null;
    }
  }

  /**
   * Release the simulated device, then the channel. Later transfers fail and
   * later readings are those of a sensor that does not answer; a second call
   * does nothing.
   */
  @Override
  public synchronized void close() {
    if (m_simDevice != null) {
      m_simDevice.close();
      m_simDevice = null;
      m_simR = null;
      m_simG = null;
      m_simB = null;
      m_simIR = null;
      m_simProx = null;
    }
    if (m_i2c != null) {
      try {
        m_i2c.close();
      } catch (RuntimeException e) {
        // Nothing is left to release; the channel is dropped either way.
      }
      m_i2c = null;
    }
  }

  private boolean checkDeviceID() {
    byte[] id = new byte[1];
    final boolean failed = read(Register.kDeviceID, 1, id);
    if (failed) {
      DriverStationReports.error(kNotFoundMessage);
      return false;
    }
    if ((id[0] & 0xFF) != kExpectedDeviceID) {
      DriverStationReports.error(kUnknownDeviceMessage);
      return false;
    }
    return true;
  }

  // The start-up writes, with the remembered settings (the defaults until a
  // configuration call succeeds); true when every write succeeded.
  private boolean initializeDevice() {
    boolean allWritten = !write(Register.kMainControl.value, kMainControlOn);
    for (ConfigGroup group : kConfigGroups) {
      allWritten &= commit(group, m_settings);
    }
    return allWritten;
  }

  /**
   * Restore the sensor in place after a reset, or after it was absent: check
   * its identity, clearing the reset flag in the same read, then write the
   * start-up configuration with the remembered settings ({@link
   * #getSettings()}) in place of the defaults. Reports nothing to the driver
   * station.
   *
   * @return true when every transfer succeeded and the identity matched (on
   *     false, call again); in simulation true, with no transfer
   */
  public synchronized boolean reinitialize() {
    if (m_simDevice != null) {
      return true;
    }
    // Identity and status in one read: reading the status clears the reset
    // flag before the writes, so a reset that strikes during them stays visible.
    byte[] idAndStatus = new byte[2];
    if (read(Register.kDeviceID, 2, idAndStatus)
        || (idAndStatus[0] & 0xFF) != kExpectedDeviceID) {
      return false;
    }
    return initializeDevice();
  }

  /**
   * True when the sensor has reset since the status was last read. The chip
   * then restarts with its measurements off: call {@link #reinitialize()}.
   * False when the status read failed, and always in simulation.
   */
  public synchronized boolean hasReset() {
    if (m_simDevice != null) {
      return false;
    }
    byte[] status = new byte[1];
    final boolean failed = read(Register.kMainStatus, 1, status);
    if (failed) {
      return false;
    }
    return (status[0] & kStatusResetFlag) != 0;
  }

  /**
   * True when the last transfer on the bus succeeded, so a failure is told
   * apart from darkness without a snapshot. False before any transfer
   * succeeded; always true in simulation. Never waits for another thread.
   */
  public boolean isConnected() {
    return m_simDevice != null || m_connected;
  }

  /**
   * The settings last written successfully (in simulation, last set), the
   * defaults where none was.
   */
  public synchronized Settings getSettings() {
    return m_settings;
  }

  /** Set the gain of the colour channels. */
  public synchronized void setGain(GainFactor gain) {
    Objects.requireNonNull(gain, "gain");
    configure(m_settings.withGain(gain), kGainGroup);
  }

  /**
   * Set the proximity LED's pulse frequency, current and pulse count. The
   * count is clamped to 0..255; both writes are made, the LED register first.
   */
  public synchronized void configureProximitySensorLED(LEDPulseFrequency freq,
      LEDCurrent current, int pulses) {
    Objects.requireNonNull(freq, "freq");
    Objects.requireNonNull(current, "current");
    configure(m_settings.withLED(freq, current).withPulses(pulses), kLEDGroup, kPulsesGroup);
  }

  /** Set the proximity resolution and measurement rate. */
  public synchronized void configureProximitySensor(ProximityResolution res,
      ProximityMeasurementRate rate) {
    Objects.requireNonNull(res, "res");
    Objects.requireNonNull(rate, "rate");
    configure(m_settings.withProximityRate(res, rate), kProximityRateGroup);
  }

  /** Set the colour resolution and measurement rate. */
  public synchronized void configureColorSensor(ColorResolution res,
      ColorMeasurementRate rate) {
    Objects.requireNonNull(res, "res");
    Objects.requireNonNull(rate, "rate");
    configure(m_settings.withColorRate(res, rate), kColorRateGroup);
  }

  // Write each group's register for wanted, brought into range, in the
  // order given: separate transfers, each remembered on its own, each made
  // whatever became of the one before.
  private void configure(Settings wanted, ConfigGroup... groups) {
    final Settings normalised = normalised(wanted);
    for (ConfigGroup group : groups) {
      commit(group, normalised);
    }
  }

  // Write group's byte for wanted and remember the group's fields of it once
  // the chip took it, or always in simulation, where the bus has no chip to
  // take it. True when the write succeeded.
  synchronized boolean commit(ConfigGroup group, Settings wanted) {
    final boolean failed = write(group.register, group.encode(wanted));
    if (!failed || m_simDevice != null) {
      m_settings = group.take(wanted, m_settings);
    }
    return !failed;
  }

  /** The four raw counts; all zero when the read failed. */
  public synchronized RawColor getRawColor() {
    if (m_simDevice != null) {
      return new RawColor(simulatedCount(m_simR), simulatedCount(m_simG),
          simulatedCount(m_simB), simulatedCount(m_simIR));
    }
    byte[] block = new byte[kColorBlockBytes];
    final boolean failed = read(Register.kDataInfrared, kColorBlockBytes, block);
    if (failed) {
      return new RawColor(0, 0, 0, 0);
    }
    return decodeColorBlock(block, 0);
  }

  /**
   * Red, green and blue divided by their sum, as wpilibj's Color rounds it;
   * {@code new Color(0.0, 0.0, 0.0)} (1/4096 per component before 2024, 0 from
   * 2024) when the sum is 0 (darkness or a failed read).
   */
  public synchronized Color getColor() {
    return toColor(getRawColor());
  }

  /** The colour {@link #getColor()} gives for these counts (from a snapshot, say). */
  public static Color toColor(RawColor raw) {
    final double r = raw.red;
    final double g = raw.green;
    final double b = raw.blue;
    final double sum = (r + g) + b;
    if (sum == 0.0) {
      // 0/0 has no colour; the darkest one keeps Color away from a NaN.
      return new Color(0.0, 0.0, 0.0);
    }
    return SafeColor.of(r / sum, g / sum, b / sum);
  }

  /** The raw counts mapped to CIE XYZ (not normalised, may be negative). */
  public synchronized CIEColor getCIEColor() {
    final RawColor raw = getRawColor();
    final double r = raw.red;
    final double g = raw.green;
    final double b = raw.blue;
    return new CIEColor((Cmatrix[0] * r + Cmatrix[1] * g) + Cmatrix[2] * b,
        (Cmatrix[3] * r + Cmatrix[4] * g) + Cmatrix[5] * b,
        (Cmatrix[6] * r + Cmatrix[7] * g) + Cmatrix[8] * b);
  }

  /**
   * The infrared count, 0 when the read failed; a simulated value is passed
   * on with its fraction (0.0 when the platform did not create it).
   */
  public synchronized double getIR() {
    if (m_simDevice != null) {
      return m_simIR == null ? 0.0 : m_simIR.get();
    }
    byte[] raw = new byte[3];
    final boolean failed = read(Register.kDataInfrared, 3, raw);
    return failed ? 0.0 : to20Bit(raw, 0);
  }

  /**
   * The proximity count, 0 to 2047 from the bus and 0 when the read failed;
   * higher is closer. Read from the bus whenever the platform gave no
   * simulated "Proximity" value.
   */
  public synchronized long getProximity() {
    if (m_simProx != null) {
      return simulatedCount(m_simProx);
    }
    byte[] raw = new byte[2];
    final boolean failed = read(Register.kProximityData, 2, raw);
    return failed ? 0 : to11Bit(raw, 0);
  }

  /**
   * Proximity and the four light channels from one 14-byte read at the
   * proximity register, so that all come from the same measurement and the
   * bus carries one transaction instead of three. Empty when the transfer
   * failed, so a failed read is told apart from darkness. In simulation the
   * counts come from the simulated values, as getRawColor and getProximity
   * take them: no transfer, except the 2-byte proximity read that
   * getProximity also makes when the platform gave no "Proximity" value
   * (empty when that read fails).
   */
  public synchronized Optional<Snapshot> getSnapshot() {
    if (m_simDevice != null) {
      final RawColor color = getRawColor();
      if (m_simProx != null) {
        return Optional.of(new Snapshot(color, simulatedCount(m_simProx)));
      }
      byte[] raw = new byte[2];
      if (read(Register.kProximityData, 2, raw)) {
        return Optional.empty();
      }
      return Optional.of(new Snapshot(color, to11Bit(raw, 0)));
    }
    byte[] data = new byte[kSnapshotBytes];
    if (read(Register.kProximityData, kSnapshotBytes, data)) {
      return Optional.empty();
    }
    return Optional.of(decodeSnapshot(data, 0));
  }

  /**
   * True when readings come from the simulator's values instead of the bus:
   * they are then a measurement at every read, with status 0.
   */
  public boolean isSimulated() {
    return m_simDevice != null;
  }

  /**
   * The status byte, proximity and the four light channels from one 15-byte
   * read at the status register: a poller learns of a reset in the same
   * transaction that brings the data. Reading the status clears the chip's
   * reset flag, so a set flag here is the only notice of that reset
   * ({@link #hasReset()} afterwards says false). Empty when the transfer
   * failed. In simulation the status is 0 and the rest is getSnapshot's.
   */
  public synchronized Optional<StatusSnapshot> getStatusSnapshot() {
    if (m_simDevice != null) {
      return getSnapshot().map(snapshot -> new StatusSnapshot(0, snapshot));
    }
    byte[] data = new byte[kStatusSnapshotBytes];
    if (read(Register.kMainStatus, kStatusSnapshotBytes, data)) {
      return Optional.empty();
    }
    return Optional.of(new StatusSnapshot(data[0] & 0xFF, decodeSnapshot(data, 1)));
  }

  // One read of count bytes from reg onward; true when the transfer failed.
  // A throwing platform counts as a failed transfer, and data is then zeros,
  // as wpilibj leaves it after a failed read.
  private boolean read(Register reg, int count, byte[] data) {
    final I2C i2c = m_i2c;
    final boolean failed = transfer(() -> {
      try {
        return i2c.read(reg.value, count, data);
      } catch (RuntimeException e) {
        return true;
      }
    });
    if (failed) {
      java.util.Arrays.fill(data, 0, count, (byte) 0);
    }
    m_connected = !failed;
    return failed;
  }

  // One write of a byte to the register at address reg; true when the transfer failed.
  private boolean write(int reg, int data) {
    final I2C i2c = m_i2c;
    final boolean failed = transfer(() -> {
      try {
        return i2c.write(reg, data);
      } catch (RuntimeException e) {
        return true;
      }
    });
    m_connected = !failed;
    return failed;
  }

  // One transfer on the sensor's channel (true when it failed); behind a
  // multiplexer, with the sensor's channel selected in the same step.
  private boolean transfer(BooleanSupplier transfer) {
    if (m_i2c == null) {
      return true;
    }
    return m_mux == null ? transfer.getAsBoolean() : m_mux.transfer(m_muxChannel, transfer);
  }

  // Proximity and the colour block from the bytes of registers 0x08 to 0x15.
  private static Snapshot decodeSnapshot(byte[] data, int offset) {
    return new Snapshot(decodeColorBlock(data, offset + 2), to11Bit(data, offset));
  }

  // Counts from a colour block (infrared, green, blue, red) starting at offset.
  private static RawColor decodeColorBlock(byte[] data, int offset) {
    return new RawColor(to20Bit(data, offset + kRedOffset), to20Bit(data, offset + kGreenOffset),
        to20Bit(data, offset + kBlueOffset), to20Bit(data, offset + kInfraredOffset));
  }

  // Two little-endian bytes; the top five bits of the high byte are not data.
  static int to11Bit(byte[] raw, int offset) {
    return ((raw[offset] & 0xFF) | ((raw[offset + 1] & 0xFF) << 8)) & kProximityMask;
  }

  // Three little-endian bytes; the top four bits of the third are not data.
  static int to20Bit(byte[] raw, int offset) {
    return ((raw[offset] & 0xFF) | ((raw[offset + 1] & 0xFF) << 8)
        | ((raw[offset + 2] & 0xFF) << 16)) & kLightChannelMask;
  }

  // A simulated value as a count: anything can arrive from a simulator, so
  // negative values and NaN give 0, values of 2^32 and more 4294967295, and
  // the rest their whole part, as the C++ library converts them. A value the
  // platform did not create reads 0.
  private static long simulatedCount(SimDouble value) {
    if (value == null) {
      return 0;
    }
    final double v = value.get();
    if (!(v >= 0.0)) {
      return 0;
    }
    if (v >= kCountLimit) {
      return 0xFFFFFFFFL;
    }
    return (long) v;
  }
}
