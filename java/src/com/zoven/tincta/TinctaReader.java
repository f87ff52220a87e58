package com.zoven.tincta;

import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.util.Color;
import java.time.Duration;
import java.util.Objects;
import java.util.Optional;
import java.util.function.UnaryOperator;

/**
 * Reads a sensor on a thread of its own, so that a robot loop takes the
 * latest measurement without waiting on the bus.
 *
 * <p>The reader polls once per chip measurement period: by default how often
 * the sensor completes a measurement under its settings ({@link #periodFor},
 * 200 ms with the default configuration), or a period set with
 * {@link #setPeriod}. Each poll is one transaction, which brings the status
 * with the data. A reading is new only when the status's colour data-ready
 * bit says the chip has measured colour since the last poll; the proximity
 * data-ready bit alone updates the proximity and nothing else. After a
 * restore, or a change of a setting that changes a measurement (gain and the
 * colour resolution and rate: colour; the proximity resolution and rate and
 * the LED: proximity; a restore: both), that measurement's data-ready bits
 * are not trusted, nor its value published, until the chip has had one
 * measurement period under the new settings. When the status
 * shows that the sensor has reset, the reader reports it once to
 * the driver station (as a warning) and restores the sensor
 * ({@link Tincta#reinitialize()}) with the settings last set, trying again at
 * every poll until that succeeds. Settings changed through the reader are
 * written on its thread; one that fails is tried again at the next poll.
 *
 * <p>Thread safety: every method may be called from any thread at any time.
 * {@link #getReading()} and {@link #isConnected()} never touch the bus and
 * hold a lock only to copy a small record. While a reader uses a sensor, leave
 * the sensor itself alone: all of its traffic goes through the reader's
 * thread. {@link #close()} stops the thread after the transfer in flight, if
 * any, has ended. The thread is a daemon, so a reader never keeps a program
 * alive.
 */
public class TinctaReader implements AutoCloseable {
  /** Shortest period {@link #setPeriod} accepts; shorter ones are raised to it. */
  public static final Duration kMinimumPeriod = Duration.ofMillis(1);

  /**
   * The longest duration the reader works with, about 292 years: the age of a
   * reading before the first measurement (never fresh), as the C++ library
   * gives it, and the period or timeout that longer ones are cut to.
   */
  public static final Duration kLongest = Duration.ofNanos(Long.MAX_VALUE);

  // A duration in nanoseconds, cut to the long's range instead of throwing.
  private static long saturatedNanos(Duration d) {
    try {
      return d.toNanos();
    } catch (ArithmeticException e) {
      return d.isNegative() ? Long.MIN_VALUE : Long.MAX_VALUE;
    }
  }

  /**
   * The reader's time: {@link System#nanoTime()}, or a clock a test moves by
   * hand, so that it can count polls exactly without waiting.
   */
  interface TimeSource {
    /** Now, in nanoseconds from an arbitrary origin. */
    long nanoTime();

    /**
     * Wait on lock, which the caller holds, until nanos have passed or the
     * lock is notified; may return early.
     */
    void await(Object lock, long nanos) throws InterruptedException;
  }

  private static final TimeSource kSystemTime = new TimeSource() {
    @Override
    public long nanoTime() {
      return System.nanoTime();
    }

    @Override
    public void await(Object lock, long nanos) throws InterruptedException {
      lock.wait(nanos / 1_000_000, (int) (nanos % 1_000_000));
    }
  };

  /** The latest measurement, as robot code sees it. */
  public static final class Reading {
    /** Red, green, blue and infrared counts; all zero before the first measurement. */
    public final Tincta.RawColor raw;
    /**
     * Red, green and blue divided by their sum, as {@link Tincta#getColor()}
     * gives it; {@code new Color(0, 0, 0)} before the first measurement.
     */
    public final Color color;
    /**
     * Proximity count, higher is closer: the chip's latest proximity
     * measurement, which may be newer than the colour counts.
     */
    public final long proximity;
    /** When the measurement was read, in {@link System#nanoTime()}; 0 before the first. */
    public final long measuredAtNanos;
    /** New colour measurements so far: 0 before the first, one more with each new one. */
    public final long sequence;
    /** Polls made so far, successful or not. */
    public final long polls;
    /**
     * True when this measurement is newer than the one the previous
     * getReading call returned (from any thread).
     */
    public final boolean isNew;
    /**
     * True when the latest poll succeeded. When it failed the measurement
     * above is the last good one, growing older.
     */
    public final boolean connected;

    Reading(Tincta.RawColor raw, Color color, long proximity, long measuredAtNanos,
        long sequence, long polls, boolean isNew, boolean connected) {
      this.raw = raw;
      this.color = color;
      this.proximity = proximity;
      this.measuredAtNanos = measuredAtNanos;
      this.sequence = sequence;
      this.polls = polls;
      this.isNew = isNew;
      this.connected = connected;
    }

    /** True once there is a measurement. */
    public boolean hasMeasurement() {
      return sequence != 0;
    }

    /**
     * How old the measurement is now; {@link TinctaReader#kLongest} before the
     * first one, so that no age check takes it for fresh.
     */
    public Duration age() {
      return age(System.nanoTime());
    }

    /**
     * How old the measurement is at nowNanos, a time on measuredAtNanos's
     * clock; kLongest before the first.
     */
    public Duration age(long nowNanos) {
      return hasMeasurement() ? Duration.ofNanos(nowNanos - measuredAtNanos) : kLongest;
    }

    Reading withPoll(boolean connected) {
      return new Reading(raw, color, proximity, measuredAtNanos, sequence, polls + 1, false,
          connected);
    }

    Reading withProximity(long newProximity) {
      return new Reading(raw, color, newProximity, measuredAtNanos, sequence, polls, false,
          connected);
    }

    Reading withMeasurement(Tincta.Snapshot snapshot, long newProximity, long when) {
      return new Reading(snapshot.color, Tincta.toColor(snapshot.color), newProximity,
          when, sequence + 1, polls, false, connected);
    }

    Reading seen(boolean isNew) {
      return new Reading(raw, color, proximity, measuredAtNanos, sequence, polls, isNew,
          connected);
    }
  }

  // Settings asked for and not yet written successfully: a bit per
  // configuration group (by its place in Tincta.kConfigGroups), and the values.
  private static final class Pending {
    int groups;
    Tincta.Settings values;

    Pending(Tincta.Settings values) {
      this.values = values;
    }

    Pending copy() {
      Pending p = new Pending(values);
      p.groups = groups;
      return p;
    }
  }

  private static int bit(int group) {
    return 1 << group;
  }

  private final Tincta m_sensor;  // null when given none
  private final boolean m_owned;

  // Guards everything below except the reader thread's own state.
  private final Object m_lock = new Object();
  private Reading m_latest = new Reading(new Tincta.RawColor(0, 0, 0, 0),
      new Color(0.0, 0.0, 0.0), 0, 0, 0, 0, false, false);
  private long m_seenSequence;
  private long m_resets;
  private boolean m_stopping;
  private boolean m_settingsChanged;
  private final Pending m_pending;
  private long m_fixedPeriodNanos;  // 0: the rates decide
  private long m_ratePeriodNanos;
  private long m_periodNanos;

  // When the last poll started (once there was one), in m_time's nanoseconds.
  private boolean m_anchored;
  private long m_anchor;

  // A measurement started again under new settings (after a restore, or a
  // change of a setting that changes it): its data-ready bits are trusted only
  // a chip period later. Per measurement, by its bit's place in
  // Tincta.kColorMeasurement and kProximityMeasurement: whether it started
  // again, when, and the period then.
  private final boolean[] m_restarted = new boolean[2];
  private final long[] m_restartedAt = new long[2];
  private final long[] m_trustAfter = new long[2];

  // The reader thread's own state: a reset was seen and reinitialize has not yet succeeded.
  private boolean m_healing;

  private final TimeSource m_time;

  private final Thread m_thread;

  /**
   * Build a sensor on port, as Tincta's constructor does on this thread, and
   * read it; {@link #close()} closes it.
   */
  public TinctaReader(I2C.Port port) {
    this(new Tincta(port), true);
  }

  /** Read a sensor that stays the caller's: close it after the reader. */
  public TinctaReader(Tincta sensor) {
    this(sensor, false, kSystemTime);
  }

  /** Read a sensor that stays the caller's, on time of the caller's: for tests. */
  TinctaReader(Tincta sensor, TimeSource time) {
    this(sensor, false, Objects.requireNonNull(time, "time"));
  }

  private TinctaReader(Tincta sensor, boolean owned) {
    this(sensor, owned, kSystemTime);
  }

  private TinctaReader(Tincta sensor, boolean owned, TimeSource time) {
    m_sensor = sensor;
    m_owned = owned;
    m_time = time;
    if (sensor == null) {
      DriverStationReports.error("TinctaReader was given no ZOVEN color sensor");
    }
    m_pending = new Pending(sensor == null ? Tincta.Settings.kDefaults : sensor.getSettings());
    m_ratePeriodNanos = periodFor(m_pending.values).toNanos();
    m_periodNanos = m_ratePeriodNanos;
    m_thread = new Thread(this::run, "Tincta reader");
    m_thread.setDaemon(true);
    m_thread.start();
  }

  /**
   * Stop the thread, waiting for the transfer in flight to end, then close
   * the sensor if the reader built it. A second call does nothing.
   */
  @Override
  public void close() {
    synchronized (m_lock) {
      m_stopping = true;
      m_lock.notifyAll();
    }
    boolean interrupted = false;
    while (true) {
      try {
        m_thread.join();
        break;
      } catch (InterruptedException e) {
        interrupted = true;
      }
    }
    if (interrupted) {
      Thread.currentThread().interrupt();
    }
    if (m_owned && m_sensor != null) {
      m_sensor.close();
    }
  }

  /**
   * The latest measurement; marks it seen, so that isNew is true once per
   * measurement. Constant time, no bus traffic.
   */
  public Reading getReading() {
    synchronized (m_lock) {
      Reading reading = m_latest.seen(m_latest.sequence > m_seenSequence);
      m_seenSequence = m_latest.sequence;
      return reading;
    }
  }

  /** True when the latest poll succeeded. Constant time, no bus traffic. */
  public boolean isConnected() {
    synchronized (m_lock) {
      return m_latest.connected;
    }
  }

  /**
   * Wait until count polls have ended in all, successful or not, or until
   * timeout. False on timeout, when the reader is stopping, or when this
   * thread is interrupted (its interrupt flag is kept). For tools and tests;
   * a robot loop should not wait.
   */
  public boolean waitForPolls(long count, Duration timeout) {
    // Elapsed time against the timeout, never a sum that could overflow.
    final long start = System.nanoTime();
    final long timeoutNanos = saturatedNanos(timeout);
    synchronized (m_lock) {
      while (!m_stopping && m_latest.polls < count) {
        final long left = timeoutNanos - (System.nanoTime() - start);
        if (left <= 0) {
          return false;
        }
        try {
          m_lock.wait(left / 1_000_000, (int) (left % 1_000_000));
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
          return false;
        }
      }
      return !m_stopping;
    }
  }

  /**
   * Poll every period (at least {@link #kMinimumPeriod}); zero, less or null
   * returns to the period derived from the measurement rates. Takes effect
   * from the next poll on.
   */
  public void setPeriod(Duration period) {
    synchronized (m_lock) {
      if (period == null || period.isZero() || period.isNegative()) {
        m_fixedPeriodNanos = 0;
      } else {
        m_fixedPeriodNanos = Math.max(saturatedNanos(period), kMinimumPeriod.toNanos());
      }
      m_periodNanos = m_fixedPeriodNanos != 0 ? m_fixedPeriodNanos : m_ratePeriodNanos;
      // The thread waits on the lock until its next poll; it recomputes that on waking.
      m_lock.notifyAll();
    }
  }

  /** The period between polls now in use. */
  public Duration getPeriod() {
    synchronized (m_lock) {
      return Duration.ofNanos(m_periodNanos);
    }
  }

  /** Resets seen since the reader started. */
  public long getResetCount() {
    synchronized (m_lock) {
      return m_resets;
    }
  }

  /** Set the colour gain, on the reader's thread. */
  public void setGain(Tincta.GainFactor gain) {
    Objects.requireNonNull(gain, "gain");
    ask(s -> s.withGain(gain), Tincta.kGainGroup);
  }

  /** Set the colour resolution and measurement rate, on the reader's thread. */
  public void configureColorSensor(Tincta.ColorResolution res, Tincta.ColorMeasurementRate rate) {
    Objects.requireNonNull(res, "res");
    Objects.requireNonNull(rate, "rate");
    ask(s -> s.withColorRate(res, rate), Tincta.kColorRateGroup);
  }

  /** Set the proximity resolution and measurement rate, on the reader's thread. */
  public void configureProximitySensor(Tincta.ProximityResolution res,
      Tincta.ProximityMeasurementRate rate) {
    Objects.requireNonNull(res, "res");
    Objects.requireNonNull(rate, "rate");
    ask(s -> s.withProximityRate(res, rate), Tincta.kProximityRateGroup);
  }

  /** Set the proximity LED (pulses clamped to 0..255), on the reader's thread. */
  public void configureProximitySensorLED(Tincta.LEDPulseFrequency freq,
      Tincta.LEDCurrent current, int pulses) {
    Objects.requireNonNull(freq, "freq");
    Objects.requireNonNull(current, "current");
    ask(s -> s.withLED(freq, current).withPulses(pulses), Tincta.kLEDGroup, Tincta.kPulsesGroup);
  }

  // Ask for the groups' fields of change(the settings asked so far), brought
  // into range as the sensor's own setters bring them; the thread writes
  // them, in table order with whatever else is pending.
  private void ask(UnaryOperator<Tincta.Settings> change, Tincta.ConfigGroup... groups) {
    synchronized (m_lock) {
      final Tincta.Settings wanted = Tincta.normalised(change.apply(m_pending.values));
      for (Tincta.ConfigGroup group : groups) {
        m_pending.values = group.take(wanted, m_pending.values);
        m_pending.groups |= bit(Tincta.kConfigGroups.indexOf(group));
      }
      m_settingsChanged = true;
      m_lock.notifyAll();
    }
  }

  /**
   * The polling period that gives one poll per chip measurement: the longer
   * of the colour period (its rate, or its integration time when longer: 200
   * ms at the default 19 bits) and the proximity rate.
   */
  public static Duration periodFor(Tincta.Settings settings) {
    final long color = Math.max(colorPeriodNanos(settings.colorRate.value),
        colorIntegrationNanos(settings.colorResolution));
    return Duration.ofNanos(Math.max(color, proximityPeriodNanos(settings.proximityRate.value)));
  }

  // Integration time of a colour measurement: 400 ms at 20 bits, half as long
  // for each bit less.
  static long colorIntegrationNanos(Tincta.ColorResolution res) {
    return 400_000_000L >> (20 - Tincta.colorResolutionBits(res));
  }

  // Time between colour measurements for a rate code: the chip reads the
  // field's three bits, and the code left unnamed (7) as 2000 ms.
  static long colorPeriodNanos(int code) {
    final int[] milliseconds = {25, 50, 100, 200, 500, 1000, 2000, 2000};
    return milliseconds[code & 0x07] * 1_000_000L;
  }

  // Time between proximity measurements for a rate code: 6.25 ms doubling up
  // to 400 ms; the code left unnamed (0) is 6.25 ms.
  static long proximityPeriodNanos(int code) {
    final int c = code & 0x07;
    return 6_250_000L << (c > 0 ? c - 1 : 0);
  }

  // Write what is pending, on the reader's thread and without the lock held,
  // in table order. Each group bit left set names a write that did not
  // stick. The measurements the chip now makes under other settings than
  // before (Tincta.kColorMeasurement and so on), 0 for none.
  private int applySettings(Pending pending) {
    int changed = 0;
    for (int i = 0; i < Tincta.kConfigGroups.size(); i++) {
      if ((pending.groups & bit(i)) == 0) {
        continue;
      }
      final Tincta.ConfigGroup group = Tincta.kConfigGroups.get(i);
      final boolean differs = !group.same(m_sensor.getSettings(), pending.values);
      m_sensor.commit(group, pending.values);
      if (group.same(m_sensor.getSettings(), pending.values)) {
        pending.groups &= ~bit(i);
        changed |= differs ? group.measurements : 0;
      }
    }
    return changed;
  }

  // With the lock held: forget what was written, unless it was asked for again
  // meanwhile, and follow the rates.
  private void settleSettingsLocked(Pending tried, Pending left, Tincta.Settings now) {
    for (int i = 0; i < Tincta.kConfigGroups.size(); i++) {
      final boolean written = (tried.groups & ~left.groups & bit(i)) != 0;
      if (written && Tincta.kConfigGroups.get(i).same(m_pending.values, tried.values)) {
        m_pending.groups &= ~bit(i);
      }
    }
    m_ratePeriodNanos = periodFor(now).toNanos();
    if (m_fixedPeriodNanos == 0) {
      m_periodNanos = m_ratePeriodNanos;
    }
  }

  // What one poll brought.
  private static final class Outcome {
    boolean connected;          // the transaction succeeded
    boolean reset;              // its status showed a reset
    boolean restarted;          // the chip was restored: its measurements start again
    boolean measured;           // it brought a new colour measurement
    boolean proximityMeasured;  // it brought a new proximity measurement
    boolean proximityTrusted;   // its proximity was measured under the settings in force
    Tincta.Snapshot snapshot;   // what it read
    long when;
  }

  // With the lock held: the measurements named (Tincta.kColorMeasurement and
  // so on) run under new settings from when on. Data-ready bits seen within a
  // chip period of it may be those of a measurement made before, so none of
  // theirs is trusted until the chip has had a period to measure anew; the
  // next poll is due then too.
  private void restartedLocked(long when, int measurements) {
    if (measurements == 0) {
      return;
    }
    for (int m = 0; m < m_restarted.length; m++) {
      if ((measurements & (1 << m)) != 0) {
        m_restarted[m] = true;
        m_restartedAt[m] = when;
        m_trustAfter[m] = m_ratePeriodNanos;
      }
    }
    m_anchored = true;
    m_anchor = when;
  }

  // Whether the data-ready bits of a measurement (its bit) seen at when may be trusted.
  private boolean trusted(int measurement, long when) {
    final int m = Integer.numberOfTrailingZeros(measurement);
    return !m_restarted[m] || when - m_restartedAt[m] >= m_trustAfter[m];
  }

  private void run() {
    while (true) {
      final Pending tried;
      final boolean pollNow;
      synchronized (m_lock) {
        if (m_stopping) {
          return;
        }
        if (m_settingsChanged) {
          // Settings are written as soon as they are asked for, between polls.
          m_settingsChanged = false;
          if (m_sensor == null) {
            continue;  // nothing to write them to
          }
          pollNow = false;
        } else {
          // From the start of one poll to the start of the next: never more
          // than one poll per period, however late the thread wakes.
          if (m_anchored) {
            final long wait = m_periodNanos - (m_time.nanoTime() - m_anchor);
            if (wait > 0) {
              waitLocked(wait);
              continue;
            }
          }
          m_anchored = true;
          m_anchor = m_time.nanoTime();
          pollNow = true;
        }
        // Writes that failed earlier are tried again with each poll.
        tried = m_pending.copy();
      }

      final boolean writing = m_sensor != null && (!pollNow || tried.groups != 0);
      final Pending left = tried.copy();
      final int changed = writing ? applySettings(left) : 0;
      final long written = m_time.nanoTime();
      final Outcome outcome = pollNow ? poll() : null;
      if (outcome != null) {
        // Data-ready bits read just after a write are from before it.
        if ((changed & Tincta.kColorMeasurement) != 0) {
          outcome.measured = false;
        }
        if ((changed & Tincta.kProximityMeasurement) != 0) {
          outcome.proximityMeasured = false;
          outcome.proximityTrusted = false;
        }
      }
      final Tincta.Settings now = writing ? m_sensor.getSettings() : null;

      synchronized (m_lock) {
        if (writing) {
          settleSettingsLocked(tried, left, now);
        }
        if (outcome == null) {
          restartedLocked(written, changed);
        } else {
          restartedLocked(outcome.when, outcome.restarted ? Tincta.kEveryMeasurement : changed);
          publishLocked(outcome);
        }
        m_lock.notifyAll();
      }
    }
  }

  // Wait on the lock, held, for at most nanos or until notified.
  private void waitLocked(long nanos) {
    try {
      m_time.await(m_lock, nanos);
    } catch (InterruptedException e) {
      // Only close() stops the reader; it notifies, so the loop sees it.
    }
  }

  // One poll: the transaction, and the restore after a reset. Runs without the lock.
  private Outcome poll() {
    final Outcome outcome = new Outcome();
    if (m_sensor == null) {
      return outcome;
    }
    final Optional<Tincta.StatusSnapshot> read = m_sensor.getStatusSnapshot();
    outcome.when = m_time.nanoTime();
    if (read.isEmpty()) {
      return outcome;
    }
    outcome.connected = true;
    final int status = read.get().status;
    if (read.get().resetFlag()) {
      outcome.reset = true;
      m_healing = true;
      DriverStationReports.warning("ZOVEN color sensor has reset; restoring its settings");
    }
    if (m_healing) {
      // The counts of a chip that has reset, or is not yet restored, are not a
      // measurement: its measurements are off.
      m_healing = !m_sensor.reinitialize();
      outcome.restarted = !m_healing;
      outcome.when = m_time.nanoTime();
      return outcome;
    }
    // Simulated values are a measurement at every poll; the chip says in its
    // status which channels it has measured since the status was last read.
    // The restart fields are the reader thread's own, written under the lock.
    final boolean simulated = m_sensor.isSimulated();
    outcome.proximityTrusted = trusted(Tincta.kProximityMeasurement, outcome.when);
    outcome.measured = trusted(Tincta.kColorMeasurement, outcome.when)
        && (simulated || (status & Tincta.kStatusLightDataReady) != 0);
    outcome.proximityMeasured =
        outcome.proximityTrusted && (simulated || (status & Tincta.kStatusProximityDataReady) != 0);
    outcome.snapshot = read.get().snapshot;
    return outcome;
  }

  private void publishLocked(Outcome outcome) {
    m_latest = m_latest.withPoll(outcome.connected);
    if (outcome.reset) {
      m_resets++;
    }
    if (outcome.proximityMeasured) {
      m_latest = m_latest.withProximity(outcome.snapshot.proximity);
    }
    if (outcome.measured) {
      // The chip's latest proximity comes with a colour measurement, unless
      // it may be one measured under settings changed since.
      m_latest = m_latest.withMeasurement(outcome.snapshot,
          outcome.proximityTrusted ? outcome.snapshot.proximity : m_latest.proximity,
          outcome.when);
    }
  }
}
