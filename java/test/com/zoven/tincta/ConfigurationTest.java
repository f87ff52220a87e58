package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.zoven.tincta.Tincta.ColorMeasurementRate;
import com.zoven.tincta.Tincta.ColorResolution;
import com.zoven.tincta.Tincta.GainFactor;
import com.zoven.tincta.Tincta.LEDCurrent;
import com.zoven.tincta.Tincta.LEDPulseFrequency;
import com.zoven.tincta.Tincta.ProximityMeasurementRate;
import com.zoven.tincta.Tincta.ProximityResolution;
import java.util.List;
import java.util.function.Consumer;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;

class ConfigurationTest extends SensorTestBase {
  static Stream<Arguments> calls() {
    return Stream.of(
        Arguments.of("default gain", (Consumer<Tincta>) s -> s.setGain(GainFactor.k3x),
            List.of("write 05: 01")),
        Arguments.of("gain 18x", (Consumer<Tincta>) s -> s.setGain(GainFactor.k18x),
            List.of("write 05: 04")),
        Arguments.of("default colour rate",
            (Consumer<Tincta>) s -> s.configureColorSensor(ColorResolution.k19bit,
                ColorMeasurementRate.k100ms),
            List.of("write 04: 12")),
        Arguments.of("13-bit colour every 2 s",
            (Consumer<Tincta>) s -> s.configureColorSensor(ColorResolution.k13bit,
                ColorMeasurementRate.k2000ms),
            List.of("write 04: 56")),
        Arguments.of("default proximity rate",
            (Consumer<Tincta>) s -> s.configureProximitySensor(ProximityResolution.k11bit,
                ProximityMeasurementRate.k50ms),
            List.of("write 03: 1c")),
        Arguments.of("default LED",
            (Consumer<Tincta>) s -> s.configureProximitySensorLED(LEDPulseFrequency.k60kHz,
                LEDCurrent.kPulse100mA, 32),
            List.of("write 01: 1e", "write 02: 20")),
        Arguments.of("LED at the top of every field",
            (Consumer<Tincta>) s -> s.configureProximitySensorLED(LEDPulseFrequency.k100kHz,
                LEDCurrent.kPulse125mA, 255),
            List.of("write 01: 3f", "write 02: ff")),
        Arguments.of("no pulses",
            (Consumer<Tincta>) s -> s.configureProximitySensorLED(LEDPulseFrequency.k60kHz,
                LEDCurrent.kPulse2mA, 0),
            List.of("write 01: 18", "write 02: 00")),
        // Java has no unsigned byte: counts outside 0..255 are clamped, never wrapped.
        Arguments.of("pulse count above a byte",
            (Consumer<Tincta>) s -> s.configureProximitySensorLED(LEDPulseFrequency.k60kHz,
                LEDCurrent.kPulse2mA, 300),
            List.of("write 01: 18", "write 02: ff")),
        Arguments.of("negative pulse count",
            (Consumer<Tincta>) s -> s.configureProximitySensorLED(LEDPulseFrequency.k60kHz,
                LEDCurrent.kPulse2mA, -1),
            List.of("write 01: 18", "write 02: 00")));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("calls")
  void callWritesItsRegisters(String name, Consumer<Tincta> call, List<String> writes) {
    Tincta sensor = openConfigured();
    call.accept(sensor);
    assertEquals(writes, chip.transferLines());
  }

  @Test
  void ledWritesBothRegistersWhenTheFirstFails() {
    Tincta sensor = openConfigured();
    chip.failNextTransfers(1);
    sensor.configureProximitySensorLED(LEDPulseFrequency.k70kHz, LEDCurrent.kPulse5mA, 8);
    assertEquals(List.of("write 01: 21 failed", "write 02: 08"), chip.transferLines());
  }

  @Test
  void simulationAndUnidentifiedSensorsStillWrite() {
    chip.setDeviceId(0xC3);
    Tincta unidentified = openConfigured();
    unidentified.setGain(GainFactor.k9x);
    assertEquals(List.of("write 05: 03"), chip.transferLines());

    chip.clearTransfers();
    Tincta simulated = openSimulated(kPort);
    simulated.configureColorSensor(ColorResolution.k20bit, ColorMeasurementRate.k25ms);
    assertEquals(List.of("write 04: 00"), chip.transferLines());
  }

  @Test
  void codesTellTheirRangesAndFactors() {
    assertEquals(1048575, Tincta.maxColorCount(ColorResolution.k20bit));
    assertEquals(524287, Tincta.maxColorCount(ColorResolution.k19bit));
    assertEquals(8191, Tincta.maxColorCount(ColorResolution.k13bit));
    assertEquals(List.of(8, 9, 10, 11), Stream.of(ProximityResolution.values())
        .map(Tincta::proximityResolutionBits).collect(Collectors.toList()));
    assertEquals(List.of(1, 3, 6, 9, 18), Stream.of(GainFactor.values())
        .map(Tincta::gainMultiplier).collect(Collectors.toList()));
  }
}
